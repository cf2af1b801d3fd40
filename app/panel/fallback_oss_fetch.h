#pragma once

// The last resort of the start-up when the regular remote-configuration fetch left no panel
// address: the four object-storage sources built into the client, fetched directly and all at
// once; the first usable configuration in source order is applied under "direct_fallback".
// When none is usable one issue report says why, source by source.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "models/record.h"

namespace vusk::board {

class BoardConfig;

struct FallbackPass {
  std::set<QString> failureCodes;
  int reached = 0;
};

class FallbackOssFetcher {
 public:
  // `sources`: the four build-time addresses (empty ones are skipped); `xorKey` the build key.
  FallbackOssFetcher(Clock& clock, std::function<BoardConfig*()> board, QStringList sources,
                     QString xorKey);
  QCoro::Task<void> fetchFallbackOssConfig();
  QCoro::Task<std::optional<Json>> fetchOssSource(QString url, std::shared_ptr<FallbackPass> pass);
  QString buildKeyPresenceLabel() const;

  static constexpr Millis kConnectLimit{10'000};
  static constexpr Millis kAnswerLimit{12'000};

 private:
  Clock& clock_;
  std::function<BoardConfig*()> board_;
  QStringList sources_;
  QString xorKey_;
  Lifetime life_;
};

// Base64, XOR with the key's UTF-8 bytes, strict UTF-8, JSON. Throws DocumentFormatError.
Json openEncipheredConfig(const QString& body, const QString& key);

}  // namespace vusk::board
