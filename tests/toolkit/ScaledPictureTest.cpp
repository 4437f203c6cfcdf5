// The program's pictures in the rendering nearest the display scale, and the screen's DPI as the
// test's Wine prefix sets it (96 usually, 144 in the prefix of the ".dpi144" run).
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/ScaledPicture.h"
#include "toolkit/MerlaDraw.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Touch(const std::wstring& path) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fputs("x", f);
    fclose(f);
}

int ExpectedDpi() {
    const char* dpi = std::getenv("VELIN_TEST_DPI");
    return dpi && *dpi ? std::atoi(dpi) : 96;
}

} // namespace

TEST(ScaledPicture, NearestRenderingThatIsThereAndNeverAnotherPicture) {
    const std::wstring dir = ExeDir() + L"scaled\\";
    ASSERT_TRUE(EnsureFolder(dir));
    Touch(dir + L"a.png");
    Touch(dir + L"a@1.5x.png");
    Touch(dir + L"a@2x.png");
    Touch(dir + L"b.png");
    Touch(dir + L"b@1.5x.png");
    Touch(dir + L"c.png");
    EXPECT_EQ(ScaledPicturePath(dir + L"a.png", 1.0), dir + L"a.png");
    EXPECT_EQ(ScaledPicturePath(dir + L"a.png", 1.2), dir + L"a.png");
    // 120 DPI lies midway: the larger rendering is shrunk rather than the smaller one grown.
    EXPECT_EQ(ScaledPicturePath(dir + L"a.png", 1.25), dir + L"a@1.5x.png");
    EXPECT_EQ(ScaledPicturePath(dir + L"a.png", 1.5), dir + L"a@1.5x.png");
    EXPECT_EQ(ScaledPicturePath(dir + L"a.png", 1.75), dir + L"a@2x.png");
    EXPECT_EQ(ScaledPicturePath(dir + L"a.png", 3.0), dir + L"a@2x.png");
    EXPECT_EQ(ScaledPicturePath(dir + L"a.png", 0.5), dir + L"a.png");
    EXPECT_EQ(ScaledPicturePath(dir + L"b.png", 2.0), dir + L"b@1.5x.png");
    EXPECT_EQ(ScaledPicturePath(dir + L"c.png", 2.0), dir + L"c.png");

    // In a folder of pictures, a rendering is no picture of its own; a user's "@2x" name with
    // nothing beside it is.
    Touch(dir + L"mine@2x.png");
    EXPECT_TRUE(IsScaledRendering(dir + L"a@1.5x.png"));
    EXPECT_TRUE(IsScaledRendering(dir + L"a@2x.png"));
    EXPECT_FALSE(IsScaledRendering(dir + L"a.png"));
    EXPECT_FALSE(IsScaledRendering(dir + L"mine@2x.png"));
}

TEST(DisplayScale, ProgramPictureIsTheRenderingForTheScreensDpi) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(dpi, ExpectedDpi());
    using DpiForSystem = UINT(WINAPI*)();
    if (auto system_dpi = reinterpret_cast<DpiForSystem>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForSystem")))
        EXPECT_EQ(static_cast<int>(system_dpi()), dpi);

    // "add" is drawn at 16 x 16.
    const std::wstring plain = ResPicture(L"add.png");
    const std::wstring chosen = ResPicture(L"add.png", dpi / 96.0);
    int w = 0, h = 0;
    ASSERT_TRUE(PictureFileSize(plain, w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    ASSERT_TRUE(PictureFileSize(chosen, w, h)) << testing::PrintToString(chosen);
    if (dpi == 144) {
        EXPECT_EQ(chosen, ResDir() + L"add@1.5x.png");
        EXPECT_EQ(w, 24);
        EXPECT_EQ(h, 24);
    } else {
        EXPECT_EQ(chosen, ResDir() + L"add.png");
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 16);
    }
}
