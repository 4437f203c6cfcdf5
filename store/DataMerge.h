#pragma once
// Merges an unpacked copy of the data folder (a backup) into the live one. A note or template is
// one folder whose name is unique across the store, so a name found anywhere in the live store
// (another group, a recycle bin) is the same note: with replace the backup's copy takes its place,
// without it the live one stays as it is; either way there is never a second copy.
#include <cstdint>
#include <string>

// from and to are data folders ("...\NoteData\"). Files outside notes and templates (and every
// file of a note found in the same place) are copied, overwriting exactly when replace is set.
// Each file is written beside its target and moved over it, so a live file is either kept whole or
// replaced whole. False when some file could not be copied or some replaced folder could not be
// removed.
bool MergeDataFolder(const std::wstring& from, const std::wstring& to, bool replace);

// Test switch: the merge writes as if the disk had only this many bytes free (UINT64_MAX: off).
void SimulateMergeDiskFree(uint64_t bytes);
