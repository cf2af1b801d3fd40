// The install half of the update road against the installer host and the stand-in storage:
// redirects, page and digest checks, the private download folder, the browser road without a
// digest, single flight and cancellation.

#include <QFile>
#include <fstream>

#include "shell/update/update_install.h"
#include "shell/update/update_rules.h"
#include "support/log_capture.h"
#include "update_fixture.h"

namespace vusk::update::test {
namespace {

using vusk::test::awaitTask;

// Tests drive the road in two ways: dialogFor with startUpdateNow runs all of it, with dialogs,
// while request with downloadError calls the download alone. The tests judge the outcome by what
// the opener recorded, what lies in the private folder, which dialogs were pushed and which
// requests the host logged.
class UpdateRoad : public UpdateRoadFixture {
 protected:
  // Publishes one Windows entry and opens the update dialog the check would open for it.
  std::shared_ptr<UpdateDialogModel> dialogFor(const std::string& path, const std::string& sha256,
                                               bool force = false) {
    // Must come before the check, which works from the configuration loaded here. The entry's
    // 2.0.0 is above the fixture's app version 1.0.0, so the check finds an update.
    publish({{.version = "2.0.0", .url = url(path), .force = force, .sha256 = sha256}});
    awaitTask(checkForUpdate(container));
    const UpdateCheckState s = updateCheckState(container);
    EXPECT_TRUE(s.hasUpdate) << s.toString().toStdString();
    auto dialog = makeUpdateDialog(container, s);
    // Started, not awaited: the presentation ends only when the dialog asks to close, so awaiting
    // it here would block the test.
    presented = startTask<bool>(present(dialog));
    return dialog;
  }

  // The dialog of an installer the host sends slowly, 8 KiB every 20 ms.
  std::shared_ptr<UpdateDialogModel> slowInstallerDialog() {
    // 256 KiB in 8 KiB pieces makes 32 pieces, roughly 640 ms in all, which leaves time to act
    // while the transfer is under way.
    const std::string body = InstallerHost::windowsExecutable(256 * 1024);
    InstallerHost::Route route{.body = body};
    route.chunkDelay = std::chrono::milliseconds(20);
    route.chunkSize = 8 * 1024;
    host.setRoute("/slow/setup.exe", route);
    // The digest matches the body, so a transfer that ran to its end would be launched. An empty
    // `opened` in these tests therefore comes from the interruption, not from a refused checksum.
    return dialogFor("/slow/setup.exe", InstallerHost::sha256Hex(body));
  }

  // Takes the shared pointer by value, so the coroutine frame shares ownership of the model. The
  // bool only gives the started task a result to carry.
  QCoro::Task<bool> present(std::shared_ptr<UpdateDialogModel> dialog) {
    co_await presentUpdateDialog(navigator, std::move(dialog));
    co_return true;
  }

  // The navigator keeps closed routes in its list, so null means that no failure dialog was shown
  // at any time in the test, not merely that none is open now. With several, the newest counts.
  UpdateFailureModel* failure() {
    const auto routes = navigator.of(QStringLiteral("updateFailureDialog"));
    return routes.empty() ? nullptr : routes.back()->model<UpdateFailureModel>();
  }

  // Mirrors the fixture's dependencies by hand, because downloadUpdate takes a request and not the
  // container. The progress callback captures the fixture, so the request must not outlive the
  // test.
  DownloadRequest request(const std::string& path, const QString& sha256) {
    DownloadRequest r;
    r.clock = &clock;
    r.prefs = prefs.get();
    r.connection = &connection;
    r.cancel = newCancelToken();
    r.sha256 = sha256;
    r.progress = [this](double p) { reports.push_back(p); };
    r.url = QString::fromStdString(url(path));
    r.appVersion = QStringLiteral("1.0.0");
    r.buildNumber = QStringLiteral("42");
    r.tempDir = sharedTemp;
    r.trustedRoots = QSslCertificate::fromData(QByteArray::fromStdString(host.ca().certPem()));
    return r;
  }

  // An empty string means the download and the launch succeeded. Only UpdateInstallError is turned
  // into text; another exception leaves this helper and fails the test.
  QString downloadError(DownloadRequest r) {
    try {
      awaitTask(downloadUpdate(std::move(r)));
    } catch (const UpdateInstallError& e) {
      return e.message();
    }
    return QString();
  }

  // Counts GET alone, so that the probe's HEAD to the same path does not look like a download.
  size_t gets(const std::string& path) {
    size_t n = 0;
    for (const auto& r : host.log().forPath(path))
      if (r.method == "GET") ++n;
    return n;
  }

  std::vector<double> reports;
  StartedPtr<bool> presented;
};

TEST_F(UpdateRoad, RedirectChainsAreFollowedUpToFiveHttpsHops) {
  const std::string body = InstallerHost::windowsExecutable();
  const QString digest = QString::fromStdString(InstallerHost::sha256Hex(body));
  host.setRoute("/files/setup.exe", {.body = body});
  struct Case {
    int hops;
    bool ok;
  };
  for (const Case c : {Case{5, true}, Case{6, false}}) {
    // Both cases share one fixture, so the launch recorded for five hops has to go before six hops
    // can be shown to launch nothing.
    opened.clear();
    const std::string first =
        host.setRedirectChain("/r" + std::to_string(c.hops) + "-", c.hops, "/files/setup.exe");
    const QString error = downloadError(request(first, digest));
    if (c.ok) {
      EXPECT_TRUE(error.isEmpty()) << error.toStdString();
      ASSERT_EQ(opened.size(), 1u);
      // The local name comes from the link first asked for, not from the end of the chain: r5-1
      // gets the prefix update_ and the ending .exe, although the body came from /files/setup.exe.
      EXPECT_EQ(std::filesystem::path(opened[0]).filename(), "update_r5-1.exe");
    } else {
      EXPECT_EQ(error, QStringLiteral("Update download failed: insecure or too many redirects"));
      EXPECT_TRUE(opened.empty());
    }
  }
  // One hop to a plain http address fails the same way, before anything is fetched there.
  testbed::InstallerHost plain;
  // A second host with its own log, so that a single request reaching the plain address would show
  // up in the count below.
  const std::string plainBase = plain.addHttp("plain").baseUrl();
  plain.setRoute("/setup.exe", {.body = body});
  host.setRedirect("/to-http", plainBase + "/setup.exe");
  EXPECT_EQ(downloadError(request("/to-http", digest)),
            QStringLiteral("Update download failed: insecure or too many redirects"));
  EXPECT_EQ(plain.log().size(), 0u);
  // The https rule also holds for the starting link, with a message of its own. The path given to
  // request is only a filler, since the url is replaced before the call.
  EXPECT_EQ(downloadError([&] {
              auto r = request("/x.exe", digest);
              r.url = QString::fromStdString(plainBase + "/setup.exe");
              return r;
            }()),
            QStringLiteral("Update download failed: insecure update URL scheme"));
}

TEST_F(UpdateRoad, InstallerFromADownloadLinkLandsInThePrivateFolderAndIsLaunched) {
  // A foreign program's file in the shared temporary folder, and an old download of ours.
  std::ofstream(sharedTemp / "update_x") << "not ours";
  std::filesystem::create_directories(privateDir());
  // Has the same update_ prefix as the file in the shared folder. Only this one may be cleared
  // away, so the cleanup has to go by the folder and not by the name alone.
  std::ofstream(privateDir() / "update_old.exe") << "old";
  const std::string body = InstallerHost::windowsExecutable(64 * 1024);
  // Neither the path /download nor the text/html type points to an installer. Only the attachment
  // file name set next lets the probe accept the link.
  InstallerHost::Route route{.body = body, .contentType = "text/html"};
  route.headers["Content-Disposition"] = "attachment; filename=setup.exe";
  host.setRoute("/download", route);
  // Upper case and surrounding blanks are deliberate: the published digest has to be trimmed and
  // compared without regard to case.
  const std::string digest =
      "  " + QString::fromStdString(InstallerHost::sha256Hex(body)).toUpper().toStdString() + " ";
  auto dialog = dialogFor("/download", digest);
  // Set before the install starts, since the resume marker checked at the end depends on a live
  // connection.
  connection.connected = true;

  awaitTask(startUpdateNow(container, dialog));

  const auto file = privateDir() / "update_download.exe";
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], file.string());
  EXPECT_EQ(filesIn(privateDir()), std::vector<std::string>{"update_download.exe"});
  EXPECT_TRUE(std::filesystem::exists(sharedTemp / "update_x"));
  // The mask keeps the nine read, write and execute bits, so special mode bits do not affect the
  // comparison. Group and others must have no access.
  EXPECT_EQ(std::filesystem::status(privateDir()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // The probe asked with HEAD, the download with one GET; the dialog of an optional update
  // closes at the end; the progress dialog came and went.
  EXPECT_EQ(host.log().forPath("/download").front().method, "HEAD");
  EXPECT_EQ(gets("/download"), 1u);
  EXPECT_FALSE(dialog->isOpen());
  ASSERT_EQ(navigator.of(QStringLiteral("updateProgressDialog")).size(), 1u);
  EXPECT_FALSE(navigator.of(QStringLiteral("updateProgressDialog"))[0]->open);
  EXPECT_FALSE(navigator.of(QStringLiteral("updateProgressDialog"))[0]->dismissible);
  EXPECT_FALSE(failure());
  EXPECT_FALSE(updateInProgress());
  // The marker starts with version and build joined as 1.0.0+42, then a bar. What follows the bar
  // is left unchecked.
  const auto marker = shared->getString(QString::fromLatin1(prefkey::kResumeVpnAfterUpdate));
  ASSERT_TRUE(marker);
  EXPECT_TRUE(marker->startsWith(QStringLiteral("1.0.0+42|"))) << marker->toStdString();
}

TEST_F(UpdateRoad, AnHtmlPageIsRejectedDeletedAndOffersNoBrowser) {
  host.setRoute("/get/setup.exe", {.body = InstallerHost::htmlPage(), .contentType = "text/html"});
  // The .exe ending satisfies the probe without a request, so the page is noticed only after the
  // download. The digest is well formed but does not match; the error still names the page, which
  // shows that the content check comes before the checksum.
  auto dialog = dialogFor("/get/setup.exe", std::string(64, 'a'));
  awaitTask(startUpdateNow(container, dialog));
  EXPECT_TRUE(opened.empty());
  // filesIn also gives an empty list for a folder that does not exist, so this asserts that no
  // file is left, not that the folder is there.
  EXPECT_TRUE(filesIn(privateDir()).empty());
  ASSERT_TRUE(failure());
  EXPECT_FALSE(failure()->showBrowser());
  EXPECT_TRUE(failure()->detailText().contains(QStringLiteral("not an installer")))
      << failure()->detailText().toStdString();
  EXPECT_TRUE(dialog->isOpen());  // a failed installation keeps the update dialog
}

TEST_F(UpdateRoad, AWrongDigestDeletesTheFileAndLaunchesNothing) {
  // A zip package passes the content check that stops a page, so the digest is what refuses it.
  host.setRoute("/setup.exe", {.body = InstallerHost::zipPackage()});
  auto dialog = dialogFor("/setup.exe", InstallerHost::sha256Hex("something else"));
  awaitTask(startUpdateNow(container, dialog));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(filesIn(privateDir()).empty());
  ASSERT_TRUE(failure());
  EXPECT_TRUE(failure()->detailText().contains(QStringLiteral("checksum mismatch")));
  // Unlike with an HTML page, the browser is offered here, and with the published link.
  EXPECT_TRUE(failure()->showBrowser());
  EXPECT_EQ(failure()->fallbackUrl(), QString::fromStdString(url("/setup.exe")));
}

TEST_F(UpdateRoad, WithoutADigestTheBrowserGetsTheLink) {
  host.setRoute("/setup.exe", {.body = InstallerHost::windowsExecutable()});
  // An empty digest leaves nothing to check a download against, so the road hands over the link
  // and does not even create the private folder.
  auto dialog = dialogFor("/setup.exe", "");
  awaitTask(startUpdateNow(container, dialog));
  EXPECT_EQ(opened, std::vector<std::string>{url("/setup.exe")});
  EXPECT_EQ(gets("/setup.exe"), 0u);  // nothing was downloaded
  EXPECT_FALSE(std::filesystem::exists(privateDir()));
  EXPECT_FALSE(dialog->isOpen());
}

TEST_F(UpdateRoad, TwoPressesRunOnce) {
  const std::string body = InstallerHost::windowsExecutable();
  host.setRoute("/setup.exe", {.body = body});
  auto dialog = dialogFor("/setup.exe", InstallerHost::sha256Hex(body));
  // The lambda captures nothing and takes its arguments as parameters, which are copied into the
  // coroutine frame. Captures would live in the temporary lambda object, which is gone once this
  // statement ends while the coroutine still runs.
  auto first = startTask<bool>([](auto c, auto d) -> QCoro::Task<bool> {
    co_await startUpdateNow(*c, d);
    co_return true;
  }(&container, dialog));
  // No event loop turn lies between the start and this line, so the flag must be set before the
  // road first suspends. Otherwise a second press could slip in.
  EXPECT_TRUE(updateInProgress());
  awaitTask(startUpdateNow(container, dialog));  // ignored while the first runs
  awaitTask(resultOf<bool>(first));
  EXPECT_EQ(gets("/setup.exe"), 1u);
  EXPECT_EQ(opened.size(), 1u);
  // The ignored press must return before the refresh too. The refresh done by publish goes
  // straight to the configuration and is not counted here.
  EXPECT_EQ(refresh->refreshes, 1);
}

TEST_F(UpdateRoad, CancelStopsTheTransferAndLeavesNoFile) {
  auto dialog = slowInstallerDialog();
  auto run = startTask<bool>([](auto c, auto d) -> QCoro::Task<bool> {
    co_await startUpdateNow(*c, d);
    co_return true;
  }(&container, dialog));
  // Wait until the progress dialog shows a known fraction, then press Cancel.
  UpdateProgressModel* progress = nullptr;
  // A fraction above zero proves that bytes have arrived, so the cancel hits a running transfer
  // and not one still being set up.
  ASSERT_TRUE(spinUntil([&] {
    const auto routes = navigator.of(QStringLiteral("updateProgressDialog"));
    progress = routes.empty() ? nullptr : routes[0]->model<UpdateProgressModel>();
    return progress && progress->progress() > 0;
  }));
  ASSERT_TRUE(progress);
  EXPECT_FALSE(progress->indeterminate());
  EXPECT_TRUE(progress->statusText().endsWith(u'%'));
  progress->cancel();
  // The run has to end by itself after the cancel. Waiting for it first means the checks below see
  // the folder after its cleanup.
  awaitTask(resultOf<bool>(run));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(filesIn(privateDir()).empty());
  EXPECT_FALSE(failure());        // a cancelled download shows no error
  EXPECT_TRUE(dialog->isOpen());  // and leaves the update dialog open
  EXPECT_FALSE(navigator.of(QStringLiteral("updateProgressDialog"))[0]->open);
}

TEST_F(UpdateRoad, AnAppThatQuitsDuringTheDownloadEndsItAndLaunchesNothing) {
  auto dialog = slowInstallerDialog();
  // The road runs on a container of its own that goes while the installer is on its way.
  auto leaving = std::make_unique<state::Container>();
  // The second container gets the same dependencies, so launches, files and dialogs still land in
  // the fixture's recorders.
  leaving->overrideValue(updateDepsProvider, container.read(updateDepsProvider));
  auto run = startTask<bool>([](auto c, auto d) -> QCoro::Task<bool> {
    co_await startUpdateNow(*c, d);
    co_return true;
  }(leaving.get(), dialog));
  ASSERT_TRUE(spinUntil([&] {
    const auto routes = navigator.of(QStringLiteral("updateProgressDialog"));
    auto* progress = routes.empty() ? nullptr : routes[0]->model<UpdateProgressModel>();
    return progress && progress->progress() > 0;
  }));
  // The coroutine still holds a raw pointer to this container, so the road must not touch it after
  // this point. Its destruction alone has to end the download, as nobody presses Cancel.
  leaving.reset();
  awaitTask(resultOf<bool>(run));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(filesIn(privateDir()).empty());
  EXPECT_FALSE(failure());
  closeUpdateDialog(*dialog);
}

TEST_F(UpdateRoad, ALaunchThatFailsKeepsTheFileAndTellsTheUser) {
  const std::string body = InstallerHost::windowsExecutable();
  host.setRoute("/setup.exe", {.body = body});
  // The opener still records its target but answers false, so `opened` would not tell this case
  // from a success; the error text does.
  launcherAnswer = false;
  const QString error =
      downloadError(request("/setup.exe", QString::fromStdString(InstallerHost::sha256Hex(body))));
  EXPECT_EQ(error, QStringLiteral("Failed to open the installer: ShellExecute"));
  // The file passed its checks before the launch was tried, so it stays, unlike after a wrong
  // digest or a cancel.
  EXPECT_EQ(filesIn(privateDir()), std::vector<std::string>{"update_setup.exe"});
}

TEST_F(UpdateRoad, TheBrowserRoadTakesWebLinksOnly) {
  // Plain http is accepted here, although downloadUpdate refuses it.
  EXPECT_NO_THROW(openUpdateInBrowser(QStringLiteral("http://dl.example/setup.exe")));
  EXPECT_EQ(opened, std::vector<std::string>{"http://dl.example/setup.exe"});
  auto messageOf = [](const QString& link) {
    try {
      openUpdateInBrowser(link);
    } catch (const UpdateInstallError& e) {
      return e.message();
    }
    return QString();
  };
  EXPECT_EQ(messageOf(QStringLiteral("file:///etc/passwd")),
            QStringLiteral("The update link is not secure and was blocked"));
  // The bracket of the IPv6 host is never closed, so the link cannot be parsed and gets the
  // message for invalid links, not the one for blocked schemes.
  EXPECT_EQ(messageOf(QStringLiteral("http://[::1")), QStringLiteral("The update link is invalid"));
  launcherAnswer = false;
  EXPECT_EQ(messageOf(QStringLiteral("https://dl.example/")),
            QStringLiteral("Could not open the update link. Please open it in a browser"));
}

TEST_F(UpdateRoad, TheProbeTellsInstallersFromPages) {
  InstallerHost::Route page{.body = InstallerHost::htmlPage(), .contentType = "text/html"};
  host.setRoute("/page", page);
  InstallerHost::Route named{.body = "x", .contentType = "text/plain"};
  // The extended header form with its charset prefix, and an ending in capitals: the probe has to
  // understand the first and ignore case in the second.
  named.headers["Content-Disposition"] = "attachment; filename*=UTF-8''Setup.EXE";
  host.setRoute("/named", named);
  InstallerHost::Route refused{.body = "x"};
  refused.headStatus = 405;
  host.setRoute("/no-head", refused);
  const auto roots = QSslCertificate::fromData(QByteArray::fromStdString(host.ca().certPem()));
  auto probe = [&](const std::string& link) {
    return awaitTask(probeInstallerUrl(clock, QString::fromStdString(link), roots));
  };
  EXPECT_FALSE(probe(url("/page")));
  EXPECT_TRUE(probe(url("/named")));
  EXPECT_FALSE(probe(url("/no-head")));
  EXPECT_FALSE(probe(url("/missing")));
  // No route is set for this path. The .msi ending alone decides, and the log check below confirms
  // that no request was sent.
  EXPECT_TRUE(probe(url("/never-asked.msi")));
  // The .exe ending would be enough over https, so the scheme has to be looked at before the name.
  EXPECT_FALSE(probe("http://127.0.0.1:1/setup.exe"));
  EXPECT_EQ(host.log().forPath("/never-asked.msi").size(), 0u);
}

TEST_F(UpdateRoad, TheRefreshedCheckDecidesAndAPageLinkGoesToTheBrowser) {
  vusk::test::ToastCapture toasts;
  InstallerHost::Route page{.body = InstallerHost::htmlPage(), .contentType = "text/html"};
  host.setRoute("/release-page", page);
  // A digest is present, so the browser is chosen here because the probe sees a page, not because
  // there is nothing to check against.
  publish({{.version = "2.0.0", .url = url("/release-page"), .sha256 = std::string(64, 'e')}});
  // The dialog still shows an older finding; the refresh before the install finds 2.0.0.
  UpdateCheckState shown;
  shown.hasUpdate = true;
  shown.latestVersion = QStringLiteral("1.5.0");
  // No route exists for this link, and the count below proves that the install used the refreshed
  // entry and not the one on display.
  shown.updateUrl = QString::fromStdString(url("/old.exe"));
  auto dialog = makeUpdateDialog(container, shown);
  presented = startTask<bool>(present(dialog));
  awaitTask(startUpdateNow(container, dialog));
  // The notice appears because the refreshed 2.0.0 differs from the 1.5.0 the dialog was built
  // with.
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Found a newer version: v2.0.0")});
  EXPECT_EQ(opened, std::vector<std::string>{url("/release-page")});
  EXPECT_EQ(gets("/release-page"), 0u);  // only the probe's HEAD went there
  EXPECT_EQ(gets("/old.exe"), 0u);
  EXPECT_FALSE(dialog->isOpen());
}

TEST_F(UpdateRoad, AForcedDialogStaysAfterTheInstallerStarted) {
  const std::string body = InstallerHost::windowsExecutable();
  host.setRoute("/setup.exe", {.body = body});
  // A leftover entry from before, put there so that its removal by the road can be seen below.
  shared->setString(QString::fromLatin1(prefkey::kPendingApkPath), QStringLiteral("/x.apk"));
  auto dialog = dialogFor("/setup.exe", InstallerHost::sha256Hex(body), /*force=*/true);
  awaitTask(startUpdateNow(container, dialog));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(dialog->isOpen());
  EXPECT_FALSE(shared->contains(QString::fromLatin1(prefkey::kPendingApkPath)));
  // Not connected: no resume marker.
  EXPECT_FALSE(shared->contains(QString::fromLatin1(prefkey::kResumeVpnAfterUpdate)));
  // A forced dialog does not close by itself, so the test closes it to let the presentation
  // started in dialogFor finish.
  closeUpdateDialog(*dialog);
}

}  // namespace
}  // namespace vusk::update::test
