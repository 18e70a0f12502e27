/*
 * Builds a page script that gives pages window.jsextension and passes their openform calls on to
 * the program. scriptSource joins Qt's web channel client script and BridgeScript into one wrapped
 * script. addJsExtensionScript inserts it once, found by name, into a script collection, and
 * registerJsExtension does this for a profile's scripts. In C++, JsExtensionBridge::openform only
 * re-emits its arguments as openFormCalled.
 */
#include "platform/webengine/JsExtensionBridge.h"

#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace
{

// Everything lives inside one function scope, so the page sees only window.jsextension and not the web
// channel's own QWebChannel. Calls made before the channel is up wait for it; on a page without a channel
// they are dropped, as a call from a frame that cannot reach the program is.
constexpr char BridgeScript[] = R"JS(
    function text(value) { return value === undefined || value === null ? '' : String(value); }
    var bridge = null, connecting = false, waiting = [];
    function flush() {
        while (bridge && waiting.length) {
            var args = waiting.shift();
            bridge.openform(args[0], args[1], args[2], args[3], args[4]);
        }
    }
    function connect() {
        if (bridge || connecting)
            return true;
        if (typeof qt === 'undefined' || !qt.webChannelTransport)
            return false;
        connecting = true;
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bridge = channel.objects.jsextension || null;
            if (!bridge)
                waiting = [];
            flush();
        });
        return true;
    }
    if (!window.jsextension) {
        window.jsextension = {
            openform: function (url, reqParamJson, formOptionJson, callbackName, callbackParams) {
                if (!connect())
                    return;
                waiting.push([text(url), text(reqParamJson), text(formOptionJson), text(callbackName),
                              text(callbackParams)]);
                flush();
            }
        };
    }
)JS";

QString scriptSource()
{
    // The client script is read from Qt's resources; when it cannot be opened the source stays
    // empty, a warning is logged, and the wrapper is still built.
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (channelScript.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(channelScript.readAll());
    else
        qWarning("The web channel's script is missing; jsextension cannot reach the program");
    return QStringLiteral("(function () {\n") + source + QString::fromUtf8(BridgeScript) + QStringLiteral("})();\n");
}

} // namespace

void JsExtensionBridge::openform(const QString &url, const QString &reqParamJson, const QString &formOptionJson,
                                 const QString &callbackName, const QString &callbackParams)
{
    emit openFormCalled(url, reqParamJson, formOptionJson, callbackName, callbackParams);
}

bool hasJsExtensionScript(QWebEngineScriptCollection &scripts)
{
    // A non-empty match by name means the script is already installed, so inserting again would
    // duplicate it.
    return !scripts.find(QString::fromUtf16(JsExtensionName)).isEmpty();
}

void addJsExtensionScript(QWebEngineScriptCollection &scripts)
{
    if (hasJsExtensionScript(scripts))
        return;
    // Static, so the resource is read once per process, on the first call, and later collections
    // reuse that text.
    static const QString source = scriptSource();
    QWebEngineScript script;
    script.setName(QString::fromUtf16(JsExtensionName));
    script.setSourceCode(source);
    // Injecting at document creation makes window.jsextension exist before any of the page's own
    // scripts run.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // Sub-frames get no jsextension of their own.
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
}

void registerJsExtension(QWebEngineProfile *profile)
{
    if (!profile)
        profile = QWebEngineProfile::defaultProfile();
    addJsExtensionScript(*profile->scripts());
}
