#pragma once

// The command line of vusk-gallery:
//   --out DIR            where the pictures and index.json go (default "gallery-out")
//   --lang en|zh_CN|ru|ja
//   --skin ID[,ID]|all   skin ids, or every built-in skin
//   --theme light|dark
//   --size WxH[,WxH]     default 900x680,400x820
//   --page GLOB[,GLOB] --state GLOB[,GLOB]   an id matching any of the globs; a glob that
//                        matches no page (no state of the chosen pages) is an error
//   --backend software|rhi   rhi: OpenGL (under xvfb-run), real shaders and glass
//   --flavour xboard|v2board the stand-in panel's answers
//   --list               names the pages and their states, renders nothing
//   --check              walks every shot for layout faults (gallery_check.h) into findings.txt
//   --allow FILE         (repeatable, with --check) findings the file lists do not fail the run
//   --stale DIR          (with --allow) renders nothing: names each line of the allow-lists that
//                        no checked run under DIR matched (a whole run's lines that name nothing)

#include <QSize>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace vusk::gallery {

struct GalleryOptions {
  QString out = QStringLiteral("gallery-out");
  QString lang = QStringLiteral("en");
  QStringList skins;  // resolved: never "all"
  bool dark = false;
  std::vector<QSize> sizes{QSize(900, 680), QSize(400, 820)};
  QString pageGlob = QStringLiteral("*");
  QString stateGlob = QStringLiteral("*");
  bool rhi = false;
  QString flavour = QStringLiteral("xboard");
  bool list = false;
  bool check = false;
  QStringList allowFiles;
  QString staleRuns;  // --stale: the folder holding the runs whose matches are judged
};

struct OptionsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws OptionsError naming the option and the value that are wrong.
GalleryOptions parseGalleryOptions(const QStringList& args);

QString galleryUsage();

}  // namespace vusk::gallery
