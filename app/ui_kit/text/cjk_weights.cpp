#include "ui_kit/text/cjk_weights.h"

#include <fontconfig/fontconfig.h>

#include <QCoreApplication>
#include <QString>

namespace vusk::ui {

namespace {

constexpr const char* kCjkFamilies[] = {"Noto Sans CJK SC", "Noto Sans CJK JP"};

// The files that hold a medium cut of one of the CJK families, as the machine's configuration
// lists them.
QStringList mediumCutFiles() {
  QStringList files;
  FcConfig* machine = FcInitLoadConfigAndFonts();
  if (!machine) return files;
  FcObjectSet* fields = FcObjectSetBuild(FC_FILE, static_cast<char*>(nullptr));
  for (const char* family : kCjkFamilies) {
    FcPattern* wanted =
        FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, FC_WEIGHT, FcTypeInteger,
                       FC_WEIGHT_MEDIUM, static_cast<char*>(nullptr));
    if (FcFontSet* found = FcFontList(machine, wanted, fields)) {
      for (int i = 0; i < found->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        const QString path = QString::fromUtf8(reinterpret_cast<const char*>(file));
        if (!files.contains(path)) files << path;
      }
      FcFontSetDestroy(found);
    }
    FcPatternDestroy(wanted);
  }
  FcObjectSetDestroy(fields);
  FcConfigDestroy(machine);
  return files;
}

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// The process's own rules: the machine's listing of those files left out, and their faces listed
// again as the application's own, scanned with the medium cut's weight moved.
QByteArray ownRules(const QStringList& files) {
  QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n<selectfont><rejectfont>");
  for (const QString& file : files) xml += QStringLiteral("<glob>%1</glob>").arg(escaped(file));
  xml += QStringLiteral("</rejectfont></selectfont>\n");
  for (const char* family : kCjkFamilies) {
    xml += QStringLiteral(
               "<match target=\"scan\"><test name=\"family\"><string>%1</string></test>"
               "<test name=\"weight\" compare=\"eq\"><const>medium</const></test>"
               "<edit name=\"weight\" mode=\"assign\"><int>95</int></edit></match>\n")
               .arg(QString::fromLatin1(family));
  }
  xml += QStringLiteral("</fontconfig>\n");
  return xml.toUtf8();
}

}  // namespace

QStringList applyCjkWeightRule() {
  static const QStringList applied = [] {
    const QStringList files = mediumCutFiles();
    if (files.isEmpty()) return QStringList();
    FcConfig* own = FcInitLoadConfig();
    if (!own) return QStringList();
    const QByteArray rules = ownRules(files);
    bool ok = FcConfigParseAndLoadFromMemory(
                  own, reinterpret_cast<const FcChar8*>(rules.constData()), FcTrue) &&
              FcConfigBuildFonts(own);
    for (const QString& file : files) {
      const QByteArray path = file.toUtf8();
      ok = ok && FcConfigAppFontAddFile(own, reinterpret_cast<const FcChar8*>(path.constData()));
    }
    // A configuration that could not be made whole is not used: the machine's stays current.
    if (ok) ok = FcConfigSetCurrent(own);
    FcConfigDestroy(own);
    return ok ? files : QStringList();
  }();
  return applied;
}

}  // namespace vusk::ui

// As the application object starts: before anything in the process looks a font up.
static void applyCjkWeightRuleAtStart() { vusk::ui::applyCjkWeightRule(); }
Q_COREAPP_STARTUP_FUNCTION(applyCjkWeightRuleAtStart)
