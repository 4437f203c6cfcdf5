/*
 * Reads a ZIP archive through minizip using the buffered wide-path file functions, and writes its
 * entries to disk one at a time. OpenForReading opens the archive and sets the output folder.
 * GoToFirstEntry and GoToNextEntry move minizip's current-entry cursor, and ReadEntryInfo and
 * ExtractEntry act on whichever entry that cursor points at. ExtractEntry checks each decoded name
 * twice, by the relative-name rule and then by resolved-path containment, before it creates
 * folders and streams the data through CopyCurrentEntryTo. CopyCurrentEntryTo charges every
 * written byte against the write limit. last_base_ and last_parent_ remember the folders just
 * ensured, and CloseArchive clears them.
 */
#include "store/CUnzipper.h"

#include "base/fs/FileSystem.h"

#include <windows.h>

#include <minizip/unzip.h>

#include <vector>

#include "base/xml/Encoding.h"
#include "base/xml/FileHandle.h"
#include "store/ZipFileIo.h"
#include "store/ZipFolders.h"
#include "store/ZipNames.h"

namespace {

constexpr DWORD kBlockSize = 2048;
constexpr DWORD kMaxPath = MAX_PATH;
constexpr size_t kMaxComment = 255;

// Appends a backslash unless the text is empty or already ends with one, so "C:\out" and "C:\out\"
// both give "C:\out\"; an empty folder stays empty.
std::wstring WithSlash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

// Resolves relative parts such as ".." against the current directory. Returns empty when the call
// fails or the result needs MAX_PATH or more characters, since n is then the buffer size required.
std::wstring FullPath(const std::wstring& path) {
    wchar_t full[kMaxPath];
    DWORD n = GetFullPathNameW(path.c_str(), kMaxPath, full, nullptr);
    return n == 0 || n >= kMaxPath ? std::wstring() : std::wstring(full, n);
}

// The resolved target must still lie under the resolved folder.
bool StaysInside(const std::wstring& folder, const std::wstring& target) {
    // The trailing backslash on base keeps folder "C:\out" from accepting "C:\outside\x", because
    // the prefix compared is "C:\out\".
    const std::wstring base = WithSlash(FullPath(folder)), full = FullPath(target);
    // The check is case-insensitive and ordinal over base's length. size() > 1 rejects a folder
    // that failed to resolve, and full must be strictly longer, so the folder itself never counts
    // as a target.
    return base.size() > 1 && full.size() > base.size() &&
           CompareStringOrdinal(full.c_str(), static_cast<int>(base.size()), base.c_str(),
                                static_cast<int>(base.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

CUnzipper::~CUnzipper() {
    CloseArchive();
}

bool CUnzipper::OpenForReading(const std::wstring& path) {
    // Any archive already open is closed first; on failure archive_ stays null and output_folder_
    // keeps its previous value.
    CloseArchive();
    // Wide paths: the archive may live in a folder the ANSI code page cannot name.
    std::wstring full, folder;
    if (!ResolveArchivePath(path, full, folder))
        return false;
    zlib_filefunc64_def funcs;
    FillBufferedFileFuncs(funcs);
    archive_ = unzOpen2_64(full.c_str(), &funcs);
    if (!archive_)
        return false;
    output_folder_ = folder;
    return true;
}

void CUnzipper::CloseArchive() {
    if (archive_)
        unzClose(static_cast<unzFile>(archive_));
    archive_ = nullptr;
    // The cached folder names are cleared so that extraction from the next archive does not skip
    // creating a folder that merely has the same name.
    last_base_.clear();
    last_parent_.clear();
}

bool CUnzipper::GoToFirstEntry() {
    return archive_ && unzGoToFirstFile(static_cast<unzFile>(archive_)) == UNZ_OK;
}

bool CUnzipper::GoToNextEntry() {
    return archive_ && unzGoToNextFile(static_cast<unzFile>(archive_)) == UNZ_OK;
}

bool CUnzipper::ReadEntryInfo(ZipEntryInfo& info) {
    info = ZipEntryInfo{};
    if (!archive_)
        return false;
    unz_file_info64 raw{};
    // This first call asks only for the sizes, so the buffers below can hold the whole name and
    // comment plus a terminator.
    if (unzGetCurrentFileInfo64(static_cast<unzFile>(archive_), &raw, nullptr, 0, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return false;
    // The whole name is read: a name cut short would be extracted under another name.
    std::vector<char> name(raw.size_filename + 1), comment(raw.size_file_comment + 1);
    if (unzGetCurrentFileInfo64(static_cast<unzFile>(archive_), &raw, name.data(),
                                static_cast<uLong>(name.size()), nullptr, 0, comment.data(),
                                static_cast<uLong>(comment.size())) != UNZ_OK)
        return false;
    info.name = ZipNames::Decode(std::string_view(name.data(), raw.size_filename), raw.flag, raw.version);
    info.comment =
        ZipNames::Decode(std::string_view(comment.data(), raw.size_file_comment), raw.flag, raw.version);
    // Comments longer than 255 characters are cut to 255.
    if (info.comment.size() > kMaxComment)
        info.comment.resize(kMaxComment);
    info.version = raw.version;
    info.version_needed = raw.version_needed;
    info.flag = raw.flag;
    info.compression_method = raw.compression_method;
    info.dos_date = raw.dosDate;
    info.crc = raw.crc;
    info.compressed_size = raw.compressed_size;
    info.uncompressed_size = raw.uncompressed_size;
    info.internal_attributes = raw.internal_fa;
    info.external_attributes = raw.external_fa;
    // Only the directory attribute bit is read here; ExtractEntry also treats a trailing backslash
    // as a folder.
    info.is_folder = (raw.external_fa & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Over-long names return false with every field still filled, and ExtractEntry treats that
    // false as a failure.
    return info.name.size() < kMaxPath;
}

bool CUnzipper::ExtractEntry(const std::wstring& folder) {
    if (!archive_)
        return false;
    // An empty argument falls back to output_folder_, and the base is ensured before the entry is
    // even read.
    const std::wstring base = WithSlash(folder.empty() ? output_folder_ : folder);
    if (!EnsureFolderOnce(base, last_base_))
        return false;
    ZipEntryInfo info;
    // The name must pass ZipNames::IsSafeRelative before it is joined to base.
    if (!ReadEntryInfo(info) || !ZipNames::IsSafeRelative(info.name))
        return false;
    const std::wstring target = base + info.name;
    // The resolved-path check runs even after IsSafeRelative, so both rules must hold.
    if (!StaysInside(base, target))
        return false;
    // Archives from other tools mark folders by the trailing separator alone.
    if (info.is_folder || info.name.back() == L'\\')
        return EnsureFolderOnce(target, last_parent_);
    // The parent is the target up to and including its last backslash, so base "C:\out\" and name
    // "a\b.txt" give "C:\out\a\".
    return EnsureFolderOnce(target.substr(0, target.rfind(L'\\') + 1), last_parent_) &&
           CopyCurrentEntryTo(target, info.dos_date);
}

// Only a success is cached; after a failure last is unchanged, so the next call tries again.
bool CUnzipper::EnsureFolderOnce(const std::wstring& folder, std::wstring& last) {
    if (folder == last)
        return true;
    if (!EnsureFolderPath(folder))
        return false;
    last = folder;
    return true;
}

bool CUnzipper::CopyCurrentEntryTo(const std::wstring& target, uint32_t dos_date) {
    // CREATE_ALWAYS truncates an existing file at the target.
    FileHandle file(Fs::CreateForWrite(target, GENERIC_WRITE, 0, CREATE_ALWAYS));
    if (!file)
        return false;
    unzFile zf = static_cast<unzFile>(archive_);
    // If the entry cannot be opened, the empty file just created is removed.
    if (unzOpenCurrentFile(zf) != UNZ_OK) {
        file.reset();
        Fs::Delete(target);
        return false;
    }
    bool ok = true;
    char block[kBlockSize];
    for (;;) {
        // A negative count is a read or decompression error, and zero is the end of the entry.
        int got = unzReadCurrentFile(zf, block, kBlockSize);
        if (got == 0)
            break;
        DWORD written = 0;
        // Counted before writing: the limit holds for the bytes on disk, not for what headers say.
        if (got > 0 && static_cast<uint64_t>(got) > write_limit_ - written_) {
            limit_reached_ = true;
            ok = false;
            break;
        }
        if (got < 0 || !Fs::Write(file.get(), block, static_cast<DWORD>(got), &written) ||
            written != static_cast<DWORD>(got)) {
            ok = false;
            break;
        }
        written_ += written;
    }
    // Closing checks the CRC once the whole entry was read.
    ok = unzCloseCurrentFile(zf) == UNZ_OK && ok;
    if (ok) {
        // The DOS timestamp is applied only to a complete, CRC-checked file.
        SetFileTimeFromDos(file.get(), dos_date);
        return true;
    }
    // Half an entry is no file of the archive.
    file.reset();
    Fs::Delete(target);
    return false;
}

bool CUnzipper::ExtractAll(const std::wstring& folder) {
    // Unlike ExtractEntry, ExtractAll needs an explicit folder and creates it first.
    if (!archive_ || folder.empty() || !EnsureFolderPath(folder))
        return false;
    unz_global_info global{};
    // An archive with no entries counts as a failure.
    if (unzGetGlobalInfo(static_cast<unzFile>(archive_), &global) != UNZ_OK || global.number_entry == 0)
        return false;
    if (!GoToFirstEntry())
        return false;
    do {
        // Passing folder on sends each entry under it instead of under output_folder_.
        if (!ExtractEntry(folder))
            return false;
    } while (GoToNextEntry());
    return true;
}
