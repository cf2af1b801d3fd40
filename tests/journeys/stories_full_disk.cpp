// The journeys of a data folder on a disk that has no room left.

#include <filesystem>
#include <set>
#include <string>

#include "journey.h"

namespace vusk::journeys {

namespace {

namespace fs = std::filesystem;

// The steps share this one path: it is the folder the client's message has to name, and the one
// whose files are compared before and after the update.
fs::path dataFolderOf(World& w) { return w.dataRoot() / "platform/AppData"; }

// The names of the files in the data folder and below it, each with its size (the filler of the
// full disk left out).
std::set<std::string> filesIn(const fs::path& folder) {
  // Holds paths relative to the folder, in sorted order, so two walks of the same tree can be
  // compared.
  std::set<std::string> out;
  std::error_code ec;
  // The error code forms keep the walk from throwing while the client may be changing the folder:
  // a folder that cannot be opened gives an empty set, and an error on the way ends the walk with
  // what was found so far.
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code one;
    // A separate error code for the single entry: a file that vanished since it was listed is
    // skipped and does not stop the walk.
    if (!it->is_regular_file(one) || it->path().filename() == ".journey-disk-filler") continue;
    out.insert(fs::relative(it->path(), folder, one).string());
  }
  return out;
}

// The profile files that are empty: a write that left its placeholder behind.
std::string emptyProfiles(const fs::path& folder) {
  std::string found;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder / "profiles", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code one;
    // If the size cannot be read, file_size gives the largest value and not 0, so such a file is
    // not reported as empty.
    if (it->is_regular_file(one) && it->file_size(one) == 0)
      found += " " + it->path().filename().string();
  }
  return found;
}

}  // namespace

// Signing in happens while there is still room, so that nodes are stored; the client is ended
// before the disk is filled, and the second start meets the full disk from its first moment.
Journey fullDataDisk() {
  Journey j;
  j.id = "full-data-disk";
  j.story =
      "the disk of the data folder is full when the client starts: the stored nodes show, "
      "connecting works and one message names the folder; Update Nodes on that disk says the "
      "space ran out, not that the link is wrong, and leaves no new file";
  j.languages = {QStringLiteral("en"), QStringLiteral("zh_CN")};
  j.smallDataDisk = true;
  j.steps = signedInSteps();
  j.steps.insert(
      j.steps.end(),
      {
          see("nodes-listed", literal(QStringLiteral("Demo HK 01"))).within(30s),
          terminate(),
          expect("disk-full", "the disk of the data folder has not one byte left",
                 [](World& w) {
                   // Noted before the launch, because the folder-named step looks for this text in
                   // the client's message.
                   w.notes["dataFolder"] = dataFolderOf(w).string();
                   return w.fillDataDisk();
                 }),
          launch("start-on-full-disk"),
          see("stored-nodes-listed", literal(QStringLiteral("Demo HK 01"))).within(30s),
          see("folder-named", partOf(noted("dataFolder"))).within(20s),
          click("connect", t("uiConnect")),
          see("connected", t("uiDisconnect")).within(30s),
          expect("core-runs", "a core serves the connection",
                 [](World& w) {
                   return w.corePids().size() == 1 ? std::string() : std::string("no core runs");
                 })
              .within(10s),
          expect("files-noted", "what the data folder holds before the update",
                 [](World& w) {
                   std::string all;
                   // The newline closes each name, so a new file "ab" is not taken for a noted
                   // "abc" when names are looked up after the update.
                   for (const std::string& f : filesIn(dataFolderOf(w))) all += f + "\n";
                   w.notes["files"] = all;
                   return std::string();
                 }),
          click("update-nodes", t("xboardUpdateNodes")),
          see("told-the-space", partOf(t("impErrStorage"))).within(30s),
          gone("not-the-link", partOf(t("impErrDownload"))).within(2s),
          see("nodes-still-listed", literal(QStringLiteral("Demo HK 01"))),
          expect("no-new-file", "the data folder holds no file it did not hold before, none empty",
                 [](World& w) {
                   // Checked on its own and first: an empty profile fails the step even if a file
                   // of that name was there before the update.
                   const std::string empty = emptyProfiles(dataFolderOf(w));
                   if (!empty.empty()) return "empty profile files:" + empty;
                   std::string before = w.notes["files"];
                   std::string added;
                   for (const std::string& f : filesIn(dataFolderOf(w)))
                     if (before.find(f + "\n") == std::string::npos) added += " " + f;
                   return added.empty() ? std::string() : "new files:" + added;
                 }),
          expect("disk-freed", "the disk has room again",
                 [](World& w) { return w.freeDataDisk(); }),
      });
  return j;
}

}  // namespace vusk::journeys
