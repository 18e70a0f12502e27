#pragma once

#include <QString>
#include <QStringList>

// Rules of the home page and its popup window that need no browser.

// The scripts that sign the dealer in to the home page, in the order they run: user name, password, submit.
// Both values are written as JavaScript string literals, so any text arrives in its field as it is and
// none can run as script.
QStringList signInScripts(const QString &userName, const QString &password);

// Window options of a popup, from the page's option object {"title", "winmax", "width", "height"}.
struct PopupWindowOptions {
    bool valid = false;     // the text was a JSON object; otherwise the popup keeps its own caption and size
    QString title;          // missing or empty: an empty caption
    bool maximized = false; // "winmax" true (or the text "true"); sizes are then ignored
    int width = 0;          // applied only when greater than 0
    int height = 0;
};
PopupWindowOptions parsePopupWindowOptions(const QString &formOptionJson);

// The popup's start address: url followed by "?name=value&..." for the members of the request-parameter
// object (names and values unencoded, strings without quotes, numbers as number text); url alone when there
// are no members, when paramJson is empty or not a JSON object, and nothing when url is empty.
QString browserStartAddress(const QString &url, const QString &paramJson);

// The call text the popup hands to the home page when it closes: name(params).
QString browserCallbackText(const QString &pageCallbackName, const QString &pageCallbackParameters);
