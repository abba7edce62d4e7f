#pragma once
// A main window started as the program starts it, over a temporary folder
// that holds its settings file, the logs and the temporary files, with its
// questions answered by FakeDialogs.

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FakeDialogs.h"
#include "ui/IdleIndexer.h"
#include "ui/TFmQuernwick.h"
#include "ui/view/ResultView.h"

namespace tallyrook::ui::test {

inline void WriteBytes(const QString& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()).parent_path());
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

inline std::string ReadBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines a result view shows, without the empty line after the last.
inline QStringList Lines(const ResultView* view) {
    QStringList lines;
    for (size_t i = 0; i + 1 < view->lineCount(); ++i)
        lines << view->lineText(i);
    return lines;
}

struct WindowFixture {
    std::unique_ptr<QTemporaryDir> dir;
    FakeDialogs dialogs;
    std::unique_ptr<TFmQuernwick> window;

    QString Path(const QString& name) const { return dir->path() + "/" + name; }
    std::string SettingsPath() const { return Path("Settings.cfg").toStdString(); }
    std::string IndexDir() const { return Path("index").toStdString(); }

    // A first start in a new, empty folder.
    void Fresh() {
        window.reset();
        dir = std::make_unique<QTemporaryDir>();
        Start();
    }

    // A start (or a restart) on the folder's Settings.cfg. A window that a
    // test destroys saves nothing; one that it closes saves as at any close.
    void Start() {
        window.reset();
        dialogs = FakeDialogs();
        window = std::make_unique<TFmQuernwick>(dialogs);
        window->SetSettingsPath(SettingsPath());
        window->SetTempDir(dir->path().toStdString());
        // The indexes of logs it makes while idle, and those its runs read.
        window->Indexer()->SetIndexDir(IndexDir());
        window->FormShow();
    }

    template <typename T>
    T* Find(const char* name) const {
        return window->findChild<T*>(name);
    }

    // Presses Show with the text in the search box and waits for the run.
    bool Search(const QString& text) {
        QSignalSpy done(window.get(), &TFmQuernwick::runFinished);
        Find<QLineEdit>("EdtSearchString")->setText(text);
        window->BtnSearchClick();
        return done.wait(20000);
    }
};

}  // namespace tallyrook::ui::test
