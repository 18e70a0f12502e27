#pragma once

#include <QObject>
#include <QString>

class QWebEngineProfile;
class QWebEngineScriptCollection;

// The C++ end of the page-script extension "jsextension". Page script calls
// jsextension.openform(url, reqParamJson, formOptionJson, callbackName, callbackParams); the call travels
// over the page's web channel and arrives here on the GUI thread as openFormCalled.
class JsExtensionBridge : public QObject
{
    Q_OBJECT
  public:
    using QObject::QObject;

    Q_INVOKABLE void openform(const QString &url, const QString &reqParamJson, const QString &formOptionJson,
                              const QString &callbackName, const QString &callbackParams);

  signals:
    void openFormCalled(const QString &url, const QString &reqParamJson, const QString &formOptionJson,
                        const QString &callbackName, const QString &callbackParams);
};

// Name of the extension, of its document-creation script and of the bridge object on the web channel.
inline constexpr char16_t JsExtensionName[] = u"jsextension";

// Installs the extension's script (run at document creation, main world, main frame) into the scripts of
// every page of profile (the default profile when none is given). Pages then always have
// window.jsextension; a call reaches C++ only on pages whose browser window enabled the bridge
// (BrowserView::setJsExtensionEnabled), elsewhere it is dropped. Safe to call again.
void registerJsExtension(QWebEngineProfile *profile = nullptr);

// Adds the script to a collection unless a script of that name is already there.
void addJsExtensionScript(QWebEngineScriptCollection &scripts);
bool hasJsExtensionScript(QWebEngineScriptCollection &scripts);
