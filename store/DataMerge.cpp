#include "store/DataMerge.h"

#include "base/fs/FileSystem.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/xml/FileHandle.h"

#include <windows.h>

#include <atomic>
#include <cwctype>
#include <map>
#include <set>
#include <vector>

namespace {

constexpr DWORD kCopyBlock = 64 * 1024;
// Marked as the torn-free writes mark theirs, so that a start removes what an interruption left.
constexpr wchar_t kPartTag[] = L".~tmpmerge";

// What the merge may still write before it behaves as on a full disk; UINT64_MAX when unlimited.
std::atomic<uint64_t> g_simulated_free{UINT64_MAX};

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteCounted(HANDLE file, const char* bytes, DWORD size) {
    uint64_t free = g_simulated_free.load();
    if (free != UINT64_MAX) {
        if (size > free) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        g_simulated_free.store(free - size);
    }
    DWORD written = 0;
    return Fs::Write(file, bytes, size, &written) && written == size;
}

// The file is written beside its target, flushed, and moved over it: a full disk or a crash half way
// leaves the live file as it was. An existing target stays unless replace is set.
bool PlaceFile(const std::wstring& from, const std::wstring& to, bool replace) {
    if (!replace && Exists(to))
        return true;
    static std::atomic<unsigned> parts{0};
    const std::wstring part = to + kPartTag + std::to_wstring(parts.fetch_add(1));
    bool ok = false;
    {
        FileHandle source(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        FileHandle target(source ? Fs::CreateForWrite(part, GENERIC_WRITE, 0, CREATE_ALWAYS)
                                 : INVALID_HANDLE_VALUE);
        if (source && target) {
            std::vector<char> block(kCopyBlock);
            ok = true;
            for (;;) {
                DWORD got = 0;
                if (!ReadFile(source.get(), block.data(), kCopyBlock, &got, nullptr)) {
                    ok = false;
                    break;
                }
                if (got == 0)
                    break;
                if (!WriteCounted(target.get(), block.data(), got)) {
                    ok = false;
                    break;
                }
            }
            FILETIME created{}, accessed{}, written{};
            if (ok && GetFileTime(source.get(), &created, &accessed, &written))
                SetFileTime(target.get(), &created, &accessed, &written);
            ok = ok && Fs::Flush(target.get());
        }
    }
    if (ok && Fs::Move(part, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    Fs::Delete(part);
    return false;
}

// CopyTree with every file placed as above; true when every file came over (or was kept).
bool PlaceTree(const std::wstring& from, const std::wstring& to, bool replace) {
    if (!EnsureFolder(to))
        return false;
    bool all = true;
    for (const auto& name : ListEntries(from)) {
        const std::wstring source = from + name, target = to + name;
        const DWORD attributes = GetFileAttributesW(source.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            all = PlaceTree(source + L"\\", target + L"\\", replace) && all;
        else
            all = PlaceFile(source, target, replace) && all;
    }
    return all;
}

std::wstring WithSlash(std::wstring path) {
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    return path;
}

std::wstring Folded(std::wstring text) {
    for (auto& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Notes and templates live in a direct container (default group, recycle bin) or one level down in
// a container of groups; a family shares one name space.
struct Family {
    const wchar_t* direct;
    const wchar_t* groups;
    const wchar_t* recycle;
};
constexpr Family kFamilies[] = {
    {DataFolder::kNoteItems, DataFolder::kGroupItems, DataFolder::kRecycle},
    {DataFolder::kTpls, DataFolder::kGroupTpls, DataFolder::kTplRecycle},
};

// Every item folder of the family below data, relative to data, keyed by its folded name.
using ItemPlaces = std::map<std::wstring, std::wstring>;

void ListItems(const std::wstring& data, const std::wstring& container, ItemPlaces& places,
               std::vector<std::wstring>* order) {
    for (const auto& name : ListEntries(data + container)) {
        if (!IsFolder(data + container + name))
            continue;
        const std::wstring relative = container + name + L"\\";
        if (places.emplace(Folded(name), relative).second && order)
            order->push_back(relative);
    }
}

ItemPlaces ListFamily(const std::wstring& data, const Family& family, std::vector<std::wstring>* order) {
    ItemPlaces places;
    ListItems(data, family.direct, places, order);
    for (const auto& group : ListEntries(data + family.groups)) {
        if (IsFolder(data + family.groups + group))
            ListItems(data, std::wstring(family.groups) + group + L"\\", places, order);
    }
    ListItems(data, family.recycle, places, order);
    return places;
}

std::wstring ItemName(const std::wstring& relative) {
    const std::wstring bare = relative.substr(0, relative.size() - 1);
    return bare.substr(bare.rfind(L'\\') + 1);
}

bool MergeFamily(const std::wstring& from, const std::wstring& to, const Family& family, bool replace) {
    std::vector<std::wstring> incoming;
    ListFamily(from, family, &incoming);
    const ItemPlaces live = ListFamily(to, family, nullptr);
    bool all = true;
    // Groups come over even when empty: a group is its folder.
    for (const auto& group : ListEntries(from + family.groups)) {
        if (IsFolder(from + family.groups + group))
            EnsureFolder(to + family.groups + group + L"\\");
    }
    for (const auto& relative : incoming) {
        const auto found = live.find(Folded(ItemName(relative)));
        if (found == live.end() || Folded(found->second) == Folded(relative)) {
            all = PlaceTree(from + relative, to + relative, replace) && all;
            continue;
        }
        if (!replace)
            continue;
        // Copied before the live copy goes, so that a failed copy loses nothing.
        if (!PlaceTree(from + relative, to + relative, true)) {
            all = false;
            continue;
        }
        DeleteTree(to + found->second);
        all = !IsFolder(to + found->second) && all;
    }
    return all;
}

bool IsFamilyContainer(const std::wstring& name) {
    const std::wstring folded = Folded(name + L"\\");
    for (const auto& family : kFamilies) {
        for (const wchar_t* container : {family.direct, family.groups, family.recycle}) {
            if (folded == Folded(container))
                return true;
        }
    }
    return false;
}

} // namespace

bool MergeDataFolder(const std::wstring& from_folder, const std::wstring& to_folder, bool replace) {
    const std::wstring from = WithSlash(from_folder), to = WithSlash(to_folder);
    if (!IsFolder(from) || !EnsureFolder(to))
        return false;
    bool all = true;
    for (const auto& family : kFamilies) {
        for (const wchar_t* container : {family.direct, family.groups, family.recycle}) {
            if (IsFolder(from + container))
                EnsureFolder(to + container);
        }
        all = MergeFamily(from, to, family, replace) && all;
    }
    for (const auto& name : ListEntries(from)) {
        const std::wstring source = from + name, target = to + name;
        if (IsFolder(source)) {
            if (!IsFamilyContainer(name))
                all = PlaceTree(source + L"\\", target + L"\\", replace) && all;
        } else {
            all = PlaceFile(source, target, replace) && all;
        }
    }
    return all;
}

void SimulateMergeDiskFree(uint64_t bytes) {
    g_simulated_free.store(bytes);
}
