#pragma once

// The language menu button of the account-entry pages: the four catalogue languages with the
// stored one marked (compared as stored text), and a choice stored as the app's locale.

#include <QObject>
#include <QString>
#include <QVariantList>

#include "foundation/state/state_container.h"

namespace vusk::screens::settings {

struct LanguageMenuEntry {
  QString code, name, flag;
};
// "zh_CN", "en", "ja", "ru" in this order.
const std::vector<LanguageMenuEntry>& languageMenuEntries();

class LanguageMenuModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString tooltip READ tooltip CONSTANT)
  // Each item: {"code", "name", "flag", "selected"}.
  Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
 public:
  explicit LanguageMenuModel(state::Container& container, QObject* parent = nullptr);
  ~LanguageMenuModel() override;

  QString tooltip() const;
  QVariantList items() const;
  // The code of the marked item, empty when the stored locale is none of them exactly.
  QString selectedCode() const;
  Q_INVOKABLE void choose(const QString& code);

 signals:
  void itemsChanged();

 private:
  state::Container& container_;
  state::Subscription sub_;
};

}  // namespace vusk::screens::settings
