# The program's pictures are drawn from SVG at build time, once for each display scale: "<name><ext>"
# at 1x and "<name>@1.5x<ext>", "<name>@2x<ext>" beside it (base/ScaledPicture.h picks among them).
find_program(RSVG_CONVERT rsvg-convert)

# velin_render_svg(<svg> <folder> <file name> <width> <height> <list var>): the commands drawing the
# three renderings into <folder>; their paths are appended to <list var>.
function(velin_render_svg svg folder file w h list_var)
  get_filename_component(stem ${file} NAME_WLE)
  get_filename_component(ext ${file} LAST_EXT)
  math(EXPR w15 "(${w} * 3 + 1) / 2")
  math(EXPR h15 "(${h} * 3 + 1) / 2")
  math(EXPR w2 "${w} * 2")
  math(EXPR h2 "${h} * 2")
  set(outputs)
  foreach(rendering "${stem}${ext};${w};${h}" "${stem}@1.5x${ext};${w15};${h15}" "${stem}@2x${ext};${w2};${h2}")
    list(GET rendering 0 name)
    list(GET rendering 1 rw)
    list(GET rendering 2 rh)
    add_custom_command(OUTPUT ${folder}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${RSVG_CONVERT} -w ${rw} -h ${rh} -o ${folder}/${name} ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND outputs ${folder}/${name})
  endforeach()
  set(${list_var} ${${list_var}} ${outputs} PARENT_SCOPE)
endfunction()
