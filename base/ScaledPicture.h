#pragma once
// The program's own pictures come in renderings for 1x, 1.5x and 2x display scales, the larger
// ones beside the plain file as "<name>@1.5x<ext>" and "<name>@2x<ext>". A display draws the
// rendering nearest its scale, still at the picture's logical size.
#include <string>

// The rendering of the picture at path nearest to scale that exists; the path itself at scale 1,
// when no larger rendering is nearer, or when none is there.
std::wstring ScaledPicturePath(const std::wstring& path, double scale);
// Whether path names a larger rendering of a picture whose plain file lies beside it: such a file
// is not a picture of its own in a listing.
bool IsScaledRendering(const std::wstring& path);
