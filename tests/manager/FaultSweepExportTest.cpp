// Export run with a failing disk at every step: the chosen file holds the whole export or what it
// held before, and a file that could not be written is told, never counted as done.
#include "tests/support/FaultSweep.h"
#include "tests/store/NextStart.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include "base/AppPaths.h"
#include "base/DirUtils.h"
#include "base/MessageBoxBits.h"
#include "base/xml/FileBytes.h"
#include "manager/ExportRequest.h"
#include "manager/MxMiMenuExport.h"
#include "richtext/GlyphDocument.h"
#include "store/NoteRecord.h"
#include "store/NoteStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>

namespace {

const std::wstring kGroup = L"导出";
const std::wstring kFirst = L"20240101080000001_01", kSecond = L"20240101080000002_02";

// Two notes of one group, each with a rich text box.
void LayOut() {
    const std::wstring base = GroupFolderFor(kGroup);
    EnsureFolder(base);
    int id = 201;
    for (const std::wstring& name : {kFirst, kSecond}) {
        const std::wstring folder = base + name + L"\\";
        EnsureFolder(folder);
        const NoteRecord note = NoteRecord::ForNote(folder, name);
        note.WriteText(NoteKey::kUnique, name);
        note.WriteText(NoteKey::kGroup, kGroup);
        note.WriteRect({100, 100, 280, 250});
        note.AddChildItem(id, NoteKey::kRichEdit);
        const NoteRecord child = NoteRecord::ForChild(folder, id, NoteKey::kRichEdit);
        child.WriteRect({10, 10, 170, 60});
        child.WriteText(NoteKey::kRtfText, std::to_wstring(id) + L"_rtf");
        GlyphDocument doc;
        doc.InsertText(L"words of " + name);
        doc.Save(folder + std::to_wstring(id) + L"_rtf");
        ++id;
    }
}

std::vector<std::wstring> g_told;

int RecordAsk(HWND, const std::wstring& text, int) {
    g_told.push_back(text);
    return kMbYes;
}

struct ExportSweep : ::testing::Test {
    static constexpr DWORD kNoWaitMs = 10;
    void SetUp() override {
        SetExportAskHook(&RecordAsk);
        SetExportStartDelay(kNoWaitMs);
    }
    void TearDown() override {
        SetExportAskHook(nullptr);
        SetExportStartDelay(ExportRequest::kStartDelayMs);
    }

    // targets: the files the export writes (the file, or the pictures in the folder).
    void Sweep(const std::wstring& name, int command, const std::wstring& target,
               const std::vector<std::wstring>& targets) {
        for (const bool once : {false, true}) {
            SweepOperation op;
            op.name = name + (once ? L", passing fault" : L"");
            op.setup = [&targets] {
                g_told.clear();
                LayOut();
                // What an earlier export left there.
                for (const std::wstring& path : targets)
                    WriteFileAtomic(path, "an earlier export");
            };
            op.run = [command, &target] {
                std::shared_ptr<ExportRequest> request;
                const ExportOutcome outcome =
                    RunExportTo(nullptr, command, kGroup, {kFirst, kSecond}, target, &request);
                if (request)
                    PumpUntil([&] { return request->Finished(); }, 10000);
                // Both notes, or for pictures the one whose file failed.
                const bool told_failure =
                    std::find_if(g_told.begin(), g_told.end(), [](const std::wstring& text) {
                        return text == L"有 1 个便签没有导出成功，请检查目标文件夹是否可写。" ||
                               text == L"有 2 个便签没有导出成功，请检查目标文件夹是否可写。";
                    }) != g_told.end();
                EXPECT_EQ(told_failure, outcome == kExportFailed);
                return outcome == kExportCompleted;
            };
            op.restart = &NotesAtTheNextStart;
            op.outside_files = targets;
            op.fault_once = once;
            // A disk that keeps failing keeps the temporary beside a chosen file too, and no start
            // looks into the user's folders.
            if (!once)
                for (const std::wstring& path : targets)
                    op.free_files.push_back(path + L".~tmp*");
            ExpectNothingLost(DataDir(), op);
        }
    }
};

} // namespace

TEST_F(ExportSweep, PlainText) {
    const std::wstring text = ExeDir() + L"export.txt";
    Sweep(L"export txt", ExportCmd::kPlainText, text, {text});
}

TEST_F(ExportSweep, RichText) {
    const std::wstring rich = ExeDir() + L"export.rtf";
    Sweep(L"export rtf", ExportCmd::kRichText, rich, {rich});
}

TEST_F(ExportSweep, Pictures) {
    const std::wstring pictures = ExeDir() + L"pictures";
    EnsureFolder(pictures);
    Sweep(L"export png", ExportCmd::kPictures, pictures,
          {pictures + L"\\" + kFirst + L".png", pictures + L"\\" + kSecond + L".png"});
}
