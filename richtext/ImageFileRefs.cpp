/*
 * Counts references to image files by path in one process-wide table that is never destroyed, and
 * deletes a file from disk once its count falls to zero.
 */
#include "richtext/ImageFileRefs.h"

#include "base/fs/FileSystem.h"

#include <windows.h>

ImageFileRefs& ImageFileRefs::Instance() {
    static ImageFileRefs* refs = new ImageFileRefs;
    return *refs;
}

int ImageFileRefs::AddRef(const std::wstring& path) {
    auto it = counts_.find(path);
    if (it == counts_.end()) {
        // A path seen for the first time starts at 2, so one Release still leaves it counted;
        // releasing an unknown path returns 0 and deletes nothing.
        counts_[path] = 2;
        return 2;
    }
    return ++it->second;
}

int ImageFileRefs::Release(const std::wstring& path) {
    auto it = counts_.find(path);
    if (it == counts_.end())
        return 0;
    if (--it->second > 0)
        return it->second;
    counts_.erase(it);
    Fs::Delete(path);
    return 0;
}

int ImageFileRefs::Count(const std::wstring& path) const {
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}
