#pragma once

#include <QString>

#include <functional>

// The browser runtime's application object. Its life has two halves:
//  - the constructor runs BEFORE the QApplication exists and prepares what Qt WebEngine reads at start:
//    the Chromium sandbox is turned off when running as root (it refuses to start otherwise), OpenGL
//    contexts are shared between windows, and background networking of Chromium is switched off;
//  - start() runs AFTER the QApplication exists: it points the runtime at its framework, resource and locale
//    folders when those exist, runs registerPageScripts once and answers whether the browser can be used.
// Qt WebEngine starts its sub-processes from its own helper executable, so this program is never started
// again as a sub-process: start answers false only when no browser can run in this process.
class BrowserEngine
{
  public:
    BrowserEngine();
    ~BrowserEngine();
    BrowserEngine(const BrowserEngine &) = delete;
    BrowserEngine &operator=(const BrowserEngine &) = delete;

    bool start();
    bool started() const { return m_started; }

    QString frameworkDirPath; // where the runtime's helper executable may be found
    QString localesDirPath;   // the runtime's translations
    QString resourcesDirPath; // the runtime's resource packs
    // Runs once when the runtime starts; registers page-script extensions (registerJsExtension).
    std::function<void()> registerPageScripts;

    // True when a browser can be created right now: a GUI application object exists and this is its thread.
    static bool runtimeReady();

  private:
    void applyFolders() const;
    bool m_started = false;
};
