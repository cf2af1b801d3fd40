#pragma once

// Qt's own words in the client's language: the desktop dialogs the client opens (the open and
// save dialogs, with their labels, buttons and columns) are Qt's, so Qt's translation of the
// client's current language is installed on the application: by each dialog before it opens
// (the client's first language is set after the application starts) and whenever the user
// picks another language. English, or a language Qt has no translation for, leaves Qt's own
// English.

#include <QObject>
#include <QString>
#include <QTranslator>
#include <memory>

namespace vusk::runner {

class QtTranslations : public QObject {
 public:
  // `folder`: where Qt's translation files lie (Qt's own translations folder by default).
  explicit QtTranslations(QString folder = QString());
  ~QtTranslations() override;

  // Installs the translation of the client's current language, unless it is in place.
  void follow();
  // The language whose translation is installed ("zh_CN"); empty when none is.
  QString installed() const { return installed_; }

 private:
  QString folder_;
  std::unique_ptr<QTranslator> translator_;
  QString installed_;
};

}  // namespace vusk::runner
