# System libraries a start does not need are loaded on their first call instead. Each drags a chain
# of others into every process that imports it: the common dialogs bring printing (winspool and,
# under Wine, CUPS with D-Bus and Avahi), the crypto, TLS and network libraries bring Kerberos and a
# TLS library. A process that never opens a file dialog, sends mail or looks for an update carries
# none of them.
#
# velin_delay_load(<name>) makes the target velin::delay::<name> to link in place of <name>.
# MinGW: an import library of the delayed kind, made with dlltool from the names the toolchain's own
# import library exports. MSVC: the linker's /DELAYLOAD.
set(VELIN_DELAY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VelinDelayLib.cmake)

function(velin_delay_load name)
  set(target velin_delay_${name})
  add_library(${target} INTERFACE)
  add_library(velin::delay::${name} ALIAS ${target})
  if(MSVC)
    target_link_libraries(${target} INTERFACE ${name} delayimp)
    target_link_options(${target} INTERFACE /DELAYLOAD:${name}.dll)
  elseif(MINGW AND CMAKE_DLLTOOL AND CMAKE_NM)
    find_library(VELIN_IMPORT_LIB_${name} NAMES ${name} lib${name}.a REQUIRED)
    set(out ${CMAKE_BINARY_DIR}/delayload/lib${name}_delay.a)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DNAME=${name}
              -DIMPORT_LIB=${VELIN_IMPORT_LIB_${name}} -DOUT=${out} -P ${VELIN_DELAY_SCRIPT}
      DEPENDS ${VELIN_DELAY_SCRIPT} ${VELIN_IMPORT_LIB_${name}}
      VERBATIM)
    add_custom_target(${target}_lib DEPENDS ${out})
    add_dependencies(${target} ${target}_lib)
    # __delayLoadHelper2 lives in the MinGW runtime's libmingwex, on every link line.
    target_link_libraries(${target} INTERFACE ${out})
  else()
    target_link_libraries(${target} INTERFACE ${name})
  endif()
endfunction()


foreach(name comdlg32 crypt32 secur32 wininet ws2_32 winmm)
  velin_delay_load(${name})
endforeach()
