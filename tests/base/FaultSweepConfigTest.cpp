// The configuration writes run with a failing disk at every step: "sysconfig.xml", a window's
// settings file and "customcolor.xml" hold their old or their new content, whole, and no write
// that failed answers success.
#include "tests/support/FaultSweep.h"

#include "base/AppPaths.h"
#include "base/SysConfig.h"
#include "base/xml/FileBytes.h"
#include "toolkit/MerlaMessageBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

// The notice ID passed to SetNoMoreShow below.
constexpr int kNoticeId = 20059;

// The old config holds both a top-level key and an updateinfo container, so both kinds of write
// replace existing content.
const std::string kOldConfig = "<sysconfig>\r\n<EditIsDoubleClick>0</EditIsDoubleClick>\r\n"
                               "<updateinfo>\r\n<skipversion>1.0.0</skipversion>\r\n</updateinfo>\r\n"
                               "</sysconfig>\r\n";

// When with_old_files is true, setup writes old versions of all three files; otherwise the sweep
// starts with none. Runs whose result is not a success flag return false and set silent.
void Sweep(const std::wstring& name, bool with_old_files, std::function<bool()> run, bool silent = false) {
    SweepOperation op;
    op.name = name;
    op.setup = [with_old_files] {
        if (!with_old_files)
            return;
        WriteFileAtomic(SysConfigPath(), kOldConfig);
        WriteFileAtomic(
            NormalSetDir() + L"MerlaMessageBox.xml",
            "<MerlaMessageBox>\r\n<ID>100001</ID>\r\n<item>20060</item>\r\n</MerlaMessageBox>\r\n");
        CustomColors::Table().fill(0x00102030);
        CustomColors::Save();
    };
    op.run = std::move(run);
    op.silent = silent;
    // What the start does with them.
    op.restart = [] {
        RemoveStaleSettingsTemporaries();
        return std::vector<std::wstring>{};
    };
    // These two files lie outside DataDir, so they are named here to be checked as well.
    op.outside_files = {SysConfigPath(), NormalSetDir() + L"MerlaMessageBox.xml"};
    ExpectNothingLost(DataDir(), op);
}

} // namespace

TEST(ConfigSweep, SystemSettings) {
    // Each write is swept both over existing files and with no file present.
    for (const bool old : {true, false}) {
        Sweep(old ? L"sysconfig key" : L"sysconfig key, new file", old,
              [] { return SysConfig::WriteInt(L"EditIsDoubleClick", 1); });
        Sweep(old ? L"sysconfig container" : L"sysconfig container, new file", old,
              [] { return SysConfig::WriteText(L"skipversion", L"2.0.0", L"updateinfo"); });
    }
    // A read that writes the default back.
    Sweep(
        L"sysconfig default written back", false,
        [] {
            // The read can write a default back, so it is swept like a write.
            SysConfig::ReadScaleColorValue();
            return false;
        },
        true);
}

TEST(ConfigSweep, AWindowsSettingsAndTheCustomColours) {
    for (const bool old : {true, false}) {
        Sweep(
            old ? L"notice not shown again" : L"notice not shown again, new file", old,
            [] {
                MerlaMessageBox box(kMbOk, L"Velin", L"", 0);
                // Writes the window's settings file MerlaMessageBox.xml, which setup preloads.
                box.SetNoMoreShow(kNoticeId, true);
                return false;
            },
            true);
        Sweep(old ? L"custom colours" : L"custom colours, new file", old, [] {
            // A different fill from setup's, so old and new contents can be told apart.
            CustomColors::Table().fill(0x00A0B0C0);
            return CustomColors::Save();
        });
    }
}
