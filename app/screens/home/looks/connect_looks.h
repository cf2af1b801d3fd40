#pragma once

// The four looks of the connect button as values: the label every look carries, when each
// look's decorations move, and the colours each look computes from its inputs. The looks'
// QML reads them through the ConnectLooks singleton (connect_looks_singleton.h).

#include <QRgb>
#include <QString>

#include "foundation/user_messages.h"

namespace vusk::screens::home {

// What every look is given: the view state of the connect control.
struct LookState {
  bool isStarted = false;
  bool isTransitioning = false;
  bool isDisabled = false;
  bool operator==(const LookState&) const = default;
};

// "Connect", "Disconnect", "Connecting…" (changing while started) or "Disconnecting…".
Msg connectLabelMessage(bool isTransitioning, bool isStarted);
QString connectLabel(const LookState& s);

// The decorations move only in these states; otherwise they stand still at their start.
bool lockRingBreathes(const LookState& s);       // while started
bool gradientPowerBreathes(const LookState& s);  // started and settled
bool orbRipples(const LookState& s);             // started, settled and enabled
bool orbBusy(const LookState& s);                // disabled or changing
bool glowingPulses(const LookState& s);          // while started
// Started and no change in flight.
inline bool startedAndSettled(const LookState& s) { return s.isStarted && !s.isTransitioning; }

inline constexpr int kLockRingBreathMs = 2600;
inline constexpr int kGradientPowerBreathMs = 2400;
inline constexpr int kOrbRippleMs = 2600;
inline constexpr int kOrbBusyMs = 1400;
inline constexpr int kGlowingPulseMs = 2600;

struct LockRingColours {
  QRgb ringStart = 0, ringEnd = 0;  // top left to bottom right
  QRgb ringShadow = 0;
  QRgb faceStart = 0, faceEnd = 0;  // centre outwards
  QRgb faceBorder = 0;
  QRgb content = 0;  // icon and label
};
struct SkinColours {
  QRgb background = 0, surface = 0, surfaceVariant = 0, accent = 0, textPrimary = 0;
};
LockRingColours lockRingColours(bool started, bool dark, const SkinColours& palette);

struct GradientPowerColours {
  bool teal = false;  // the connected colours
  QRgb c1 = 0, c2 = 0;
  QRgb content = 0;
  bool coreBorder = false;  // the first colour reads too weakly against the page
  QRgb coreBorderColour = 0;
};
inline constexpr QRgb kConnectedTeal = 0xFF22D3A6;
inline constexpr QRgb kConnectedCyan = 0xFF12A8C9;
// Teal while started and settled, else the brand colour and its second tone.
GradientPowerColours gradientPowerColours(const LookState& s, bool dark, QRgb brand,
                                          QRgb brandAccent);

struct OrbColours {
  QRgb tint = 0;   // t
  QRgb light = 0;  // L1: t's hue, saturation at least 0.55, lightness 0.6
  QRgb deep = 0;   // L2: the same at lightness 0.36
};
OrbColours orbColours(bool started, QRgb accent);

}  // namespace vusk::screens::home
