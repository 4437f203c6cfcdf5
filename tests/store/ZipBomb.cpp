/*
 * Builds ZIP archives with minizip for store tests: one whose file entry announces a very large
 * zero-filled size while holding little deflate data, and one holding a folder entry and many tiny
 * files. WriteZip64Bomb adds an empty folder entry, then opens a raw entry and feeds it deflate
 * blocks made by DeflateZeros, keeping the CRC itself, because minizip compresses nothing in raw
 * mode and must be given the size and CRC when the entry is closed. Both writers return false when
 * the archive cannot be created; otherwise they AND every minizip result and still close the
 * archive after a failure.
 */
#include "tests/store/ZipBomb.h"

#include <windows.h>

#include <minizip/zip.h>
#include <zlib.h>

#include <vector>

#include "base/xml/Encoding.h"

namespace {

// One repeated block is 1 MiB, 1048576 zero bytes, deflated once and written as often as the size
// needs.
constexpr uInt kChunk = 1u << 20;
// Negative window bits make zlib write raw deflate without its own header and trailer, which is
// the form a ZIP entry stores.
constexpr int kRawDeflate = -MAX_WBITS;
constexpr int kMemLevel = 8;

// Raw deflate of count zero bytes from a fresh stream; flush Z_FULL_FLUSH leaves it open and
// byte-aligned, so that copies of it can follow each other.
std::string DeflateZeros(uInt count, int flush) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kRawDeflate, kMemLevel, Z_DEFAULT_STRATEGY);
    // The output buffer is deflateBound plus slack so a single deflate call can place the whole
    // result.
    std::vector<Bytef> in(count, 0), out(deflateBound(&z, count) + 64);
    z.next_in = in.data();
    z.avail_in = count;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    // The bytes produced are the buffer size less what deflate left unused in avail_out.
    std::string bytes(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    deflateEnd(&z);
    return bytes;
}

} // namespace

bool WriteZip64Bomb(const std::wstring& path, const std::string& folder, const std::string& name,
                    uint64_t size) {
    zipFile zf = zipOpen64(WideToCodePage(0, path).c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    zip_fileinfo info{};
    // The folder entry is marked with the directory attribute and gets no data.
    info.external_fa = FILE_ATTRIBUTE_DIRECTORY;
    bool ok = zipOpenNewFileInZip4_64(zf, folder.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, 0, kRawDeflate, kMemLevel, Z_DEFAULT_STRATEGY,
                                      nullptr, 0, 0, 0, 0) == ZIP_OK &&
              zipCloseFileInZip(zf) == ZIP_OK;
    // The attribute is reset so the file entry that follows is not marked as a folder.
    info.external_fa = 0;
    // raw set to 1 makes minizip store the bytes written as they are, and the last argument forces
    // ZIP64 size fields so sizes above 4 GiB can be recorded.
    ok = ok && zipOpenNewFileInZip4_64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_BEST_COMPRESSION, 1, kRawDeflate, kMemLevel, Z_DEFAULT_STRATEGY,
                                       nullptr, 0, 0, 0, 1) == ZIP_OK;
    // Deflated once with a full flush: it ends byte-aligned with no final block, so any number of
    // copies placed one after another still form one valid stream.
    const std::string chunk = DeflateZeros(kChunk, Z_FULL_FLUSH);
    const std::vector<Bytef> zeros(kChunk, 0);
    // The CRC of one block is computed once; crc32_combine then extends the running CRC by another
    // 1 MiB of zeros without hashing them again.
    const uLong chunk_crc = crc32(0, zeros.data(), kChunk);
    uLong crc = 0;
    uint64_t left = size;
    // The loop stops while more than one block remains, so the tail holds 1 to kChunk bytes. For
    // 2.5 MiB, two blocks are written and 0.5 MiB goes to the tail; for exactly 2 MiB, one block
    // is written and the tail holds 1 MiB.
    for (; ok && left > kChunk; left -= kChunk) {
        ok = zipWriteInFileInZip(zf, chunk.data(), static_cast<unsigned>(chunk.size())) == ZIP_OK;
        crc = crc32_combine(crc, chunk_crc, kChunk);
    }
    // The tail comes from a fresh stream finished with Z_FINISH, so it carries the final block
    // that ends the stream after the byte-aligned copies.
    const std::string tail = DeflateZeros(static_cast<uInt>(left), Z_FINISH);
    ok = ok && zipWriteInFileInZip(zf, tail.data(), static_cast<unsigned>(tail.size())) == ZIP_OK;
    crc = crc32_combine(crc, crc32(0, zeros.data(), static_cast<uInt>(left)), static_cast<z_off_t>(left));
    // In raw mode minizip has no uncompressed size or CRC of its own, so both are passed here and
    // written into the entry.
    ok = ok && zipCloseFileInZipRaw64(zf, size, crc) == ZIP_OK;
    // zipClose runs even when a step failed, so the handle is always released; success needs both.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

bool WriteManyFilesArchive(const std::wstring& path, const std::string& folder, int count) {
    zipFile zf = zipOpen64(WideToCodePage(0, path).c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    // The pass with i equal to -1 writes the folder entry with no data; passes 0 to count-1 write
    // files named f0.txt, f1.txt and so on inside it. For count 2 the entries are the folder,
    // f0.txt holding "file 0" and f1.txt holding "file 1"; a count of zero or less gives the
    // folder alone.
    for (int i = -1; ok && i < count; ++i) {
        zip_fileinfo info{};
        info.external_fa = i < 0 ? FILE_ATTRIBUTE_DIRECTORY : 0;
        const std::string name = i < 0 ? folder : folder + "f" + std::to_string(i) + ".txt";
        const std::string data = i < 0 ? std::string() : "file " + std::to_string(i);
        ok = zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION) == ZIP_OK &&
             zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK &&
             zipCloseFileInZip(zf) == ZIP_OK;
    }
    // The archive is closed even after a failed entry, and the result needs both the close and
    // every entry to have succeeded.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}
