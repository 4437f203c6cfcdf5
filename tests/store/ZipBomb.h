#pragma once
// Archives that announce more than they should: what a hostile backup would hold.
#include <cstdint>
#include <string>

// Writes an archive with the folder entry folder (ending in "/") and the file entry name holding
// size zero bytes, stored with ZIP64 sizes: about 1 MB of deflate data per GiB announced.
bool WriteZip64Bomb(const std::wstring& path, const std::string& folder, const std::string& name,
                    uint64_t size);

// Writes an archive with the folder entry folder (ending in "/") and count small files in it:
// quick to write, slow to unpack.
bool WriteManyFilesArchive(const std::wstring& path, const std::string& folder, int count);
