/*
 * Serves the simulated platform's sign-in page and popup page, and answers three record paths.
 * Both pages are built by homePage from a title and a body that starts with the report script.
 * Their scripts post JSON to the record paths, which all answer with the same success reply
 * whatever was posted.
 */
#include "tools/platform-sim/SimDefaults.h"

// The platform's home page as the simulator plays it: a sign-in form that the program fills and submits, a
// button whose script asks the program for a popup window, and the popup's page. What the pages do is
// reported back as requests to "web/home/..." paths, so a test reads it from the request record.

namespace
{

// The title and body go into the page as given, without escaping.
QString homePage(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"UTF-8\">\n<title>") + title +
           QStringLiteral("</title>\n</head>\n<body>\n") + body + QStringLiteral("</body>\n</html>\n");
}

// The POST is asynchronous and its reply is never read, so a page does not wait for the record.
const char ReportScript[] = R"(<script>
function report(path, data) {
  var request = new XMLHttpRequest();
  request.open("POST", "/web/home/" + path, true);
  request.setRequestHeader("Content-Type", "application/json;charset=UTF-8");
  request.send(JSON.stringify(data));
}
</script>
)";

// The order button passes the popup's URL, the request and form-option JSON texts, and the
// callback name "refresh" to jsextension.openform, which the page does not define itself. refresh
// reports whatever arguments it is called with as an array.
const char LoginBody[] = R"(<h2>青槐集云</h2>
<form id="loginForm" onsubmit="return false;">
  <p><label for="username">用户名：</label><input id="username" name="username" type="text"></p>
  <p><label for="password">密码：</label><input id="password" name="password" type="password"></p>
  <p><button id="loginsubmit" type="button">登录</button></p>
</form>
<p id="signedIn" hidden>已登录</p>
<p><button id="openOrder" type="button">查看订单</button></p>
<p><a id="newWindowLink" href="/web/home/popup?from=link" target="_blank">新窗口</a></p>
<script>
document.getElementById("loginsubmit").addEventListener("click", function () {
  report("signin", {
    username: document.getElementById("username").value,
    password: document.getElementById("password").value
  });
  document.getElementById("signedIn").hidden = false;
});
function openOrder(url, reqParamJson, formOptionJson, callbackName, callbackParams) {
  jsextension.openform(url, reqParamJson, formOptionJson, callbackName, callbackParams);
}
document.getElementById("openOrder").addEventListener("click", function () {
  openOrder(location.origin + "/web/home/popup", '{"id":"7"}', '{"title":"订单详情","width":640,"height":480}',
            "refresh", "");
});
function refresh() {
  report("refreshed", {args: Array.prototype.slice.call(arguments)});
}
</script>
)";

// The popup reports its query string, for example "?from=link" when it is opened through the
// sign-in page's link.
const char PopupBody[] = R"(<h2>订单详情</h2>
<p id="query"></p>
<script>
document.getElementById("query").textContent = location.search;
report("popupopened", {search: location.search});
</script>
)";

// Answers a record path with the same success JSON whatever was posted.
SimReply recorded(const SimRequest &)
{
    return jsonReply(R"({"success":true,"msg":"","data":null})");
}

} // namespace

void addHomePages(SimDefaults &defaults)
{
    defaults.exact.insert(QStringLiteral("web/home/login"), [](const SimRequest &) {
        return htmlReply(
            homePage(QStringLiteral("青槐集云"), QString::fromUtf8(ReportScript) + QString::fromUtf8(LoginBody)));
    });
    defaults.exact.insert(QStringLiteral("web/home/popup"), [](const SimRequest &) {
        return htmlReply(
            homePage(QStringLiteral("订单详情"), QString::fromUtf8(ReportScript) + QString::fromUtf8(PopupBody)));
    });
    // The three record paths share that one reply.
    for (const char *path : {"web/home/signin", "web/home/refreshed", "web/home/popupopened"})
        defaults.exact.insert(QString::fromLatin1(path), &recorded);
}
