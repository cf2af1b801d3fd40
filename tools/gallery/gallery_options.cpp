/*
 * Turns the gallery's command line into a GalleryOptions value, or throws OptionsError with a text
 * naming the option at fault. The parser walks the arguments once and checks restricted values as
 * it reads them, through the helpers for sizes and skin ids. Rules that involve several options
 * wait until the walk is over, so the order of options does not matter to them. The skin list is
 * built last.
 */
#include "gallery_options.h"

#include <QRegularExpression>

#include "ui_kit/theme/skin.h"

namespace vusk::gallery {

namespace {

// Callers carry on after a failed check without a return, so this must always throw.
[[noreturn]] void fail(const QString& text) { throw OptionsError(text.toStdString()); }

std::vector<QSize> parseSizes(const QString& text) {
  // At most five digits without a leading zero keeps toInt within range and rules out zero:
  // "0x600" fails here, while "9000x600" matches and is refused by the limit below.
  static const QRegularExpression form(QStringLiteral("^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$"));
  std::vector<QSize> sizes;
  // Empty parts are kept by the split, so "800x600," fails on its empty second part and a returned
  // list has at least one size.
  for (const QString& part : text.split(u',')) {
    const auto m = form.match(part.trimmed());
    if (!m.hasMatch()) fail(QStringLiteral("--size: '%1' is not WxH").arg(part));
    const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
    if (w > 8192 || h > 8192) fail(QStringLiteral("--size: '%1' is larger than 8192").arg(part));
    sizes.emplace_back(w, h);
  }
  return sizes;
}

QStringList allSkinIds() {
  QStringList ids;
  for (const ui::Skin* s : ui::builtInSkins()) ids << QString::fromUtf8(s->id.data(), s->id.size());
  return ids;
}

}  // namespace

QString galleryUsage() {
  return QStringLiteral(
      "usage: vusk-gallery [--out DIR] [--lang en|zh_CN|ru|ja] [--skin ID[,ID]|all]\n"
      "                    [--theme light|dark] [--size WxH[,WxH]] [--page GLOB[,GLOB]]\n"
      "                    [--state GLOB[,GLOB]] [--backend software|rhi]\n"
      "                    [--flavour xboard|v2board] [--list]\n"
      "                    [--check [--allow FILE]...]\n"
      "       vusk-gallery --stale DIR --allow FILE [--allow FILE]...\n");
}

GalleryOptions parseGalleryOptions(const QStringList& args) {
  GalleryOptions o;
  // Kept as text until the walk ends; a later --skin replaces an earlier one.
  QString skin = QString::fromUtf8(ui::kBuildTimeSkinId.data(), ui::kBuildTimeSkinId.size());
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--list")) {
      o.list = true;
      continue;
    }
    if (a == QLatin1String("--check")) {
      o.check = true;
      continue;
    }
    if (!a.startsWith(QLatin1String("--"))) fail(QStringLiteral("unexpected argument '%1'").arg(a));
    if (i + 1 >= args.size()) fail(QStringLiteral("%1 needs a value").arg(a));
    // Steps past the value too, which is why the two flags without one are handled before this
    // point.
    const QString v = args[++i];
    if (a == QLatin1String("--out")) {
      if (v.isEmpty()) fail(QStringLiteral("--out: empty folder"));
      o.out = v;
    } else if (a == QLatin1String("--lang")) {
      static const QStringList langs{"en", "zh_CN", "ru", "ja"};
      if (!langs.contains(v))
        fail(QStringLiteral("--lang: '%1' is not one of en, zh_CN, ru, ja").arg(v));
      o.lang = v;
    } else if (a == QLatin1String("--skin")) {
      // "all" counts only as the whole value; inside a list it is checked like an id.
      if (v != QLatin1String("all"))
        for (const QString& one : v.split(QLatin1Char(',')))
          if (!allSkinIds().contains(one))
            fail(QStringLiteral("--skin: '%1' is not all or one of %2")
                     .arg(one, allSkinIds().join(QStringLiteral(", "))));
      skin = v;
    } else if (a == QLatin1String("--theme")) {
      if (v != QLatin1String("light") && v != QLatin1String("dark"))
        fail(QStringLiteral("--theme: '%1' is not light or dark").arg(v));
      o.dark = v == QLatin1String("dark");
    } else if (a == QLatin1String("--size")) {
      o.sizes = parseSizes(v);
    } else if (a == QLatin1String("--page")) {
      o.pageGlob = v;
    } else if (a == QLatin1String("--state")) {
      o.stateGlob = v;
    } else if (a == QLatin1String("--backend")) {
      if (v != QLatin1String("software") && v != QLatin1String("rhi"))
        fail(QStringLiteral("--backend: '%1' is not software or rhi").arg(v));
      o.rhi = v == QLatin1String("rhi");
    } else if (a == QLatin1String("--allow")) {
      // Adds up over repeats, whereas a second --size replaces the first.
      o.allowFiles << v;
    } else if (a == QLatin1String("--stale")) {
      // An empty staleRuns means the option was not given, so an empty value cannot be accepted.
      if (v.isEmpty()) fail(QStringLiteral("--stale: empty folder"));
      o.staleRuns = v;
    } else if (a == QLatin1String("--flavour")) {
      if (v != QLatin1String("xboard") && v != QLatin1String("v2board"))
        fail(QStringLiteral("--flavour: '%1' is not xboard or v2board").arg(v));
      o.flavour = v;
    } else {
      fail(QStringLiteral("unknown option '%1'").arg(a));
    }
  }
  if (!o.staleRuns.isEmpty()) {
    if (o.allowFiles.isEmpty()) fail(QStringLiteral("--stale needs --allow"));
    if (o.check || o.list) fail(QStringLiteral("--stale renders nothing: no --check or --list"));
  }
  if (!o.allowFiles.isEmpty() && !o.check && o.staleRuns.isEmpty())
    fail(QStringLiteral("--allow needs --check or --stale"));
  // Repeated ids are not merged: "a,a" gives two entries.
  o.skins = skin == QLatin1String("all") ? allSkinIds() : skin.split(QLatin1Char(','));
  return o;
}

}  // namespace vusk::gallery
