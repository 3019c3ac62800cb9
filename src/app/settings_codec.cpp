// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings_codec.h"

#include "common/paths.h"
#include "common/unicode_text.h"

// Field order in the file (T text, I int32, B uint8):
//   T LastSaveDir, T LastOpenDir, I MainLeft, I MainTop, I AboutLeft, I AboutTop,
//   B OptFlags, B AutoUse, B LeaveMethod, I LeaveFrames[0], I LeaveFrames[1],
//   I MultiSaveLeft, I MultiSaveTop, T BatchSaveDir, B BatchSaveMode, I ErrorLeft, I ErrorTop,
//   B NoChangeMode, I ErrorWidth, I ErrorHeight, B ErrorMaximized, B RememberLeave,
//   T SameNameDir, T RecentFiles[4], [3], [2], [1], [0]

namespace tarnwick {
namespace {

// Window sizes the default places are centred from.
constexpr int32_t kMainWidth = 481, kMainHeight = 547;
constexpr int32_t kAboutWidth = 447, kAboutHeight = 453;
constexpr int32_t kMultiSaveWidth = 317, kMultiSaveHeight = 179;
constexpr int32_t kErrorLeftWidth = 353, kErrorTopHeight = 258;
constexpr int32_t kErrorWidth = 353, kErrorHeight = 256;
constexpr uint8_t kDefaultOptFlags = 0x32;
constexpr uint8_t kLargestNoChangeMode = 2;

bool TooLong(const std::string& text) {
  // Every UTF-16 unit comes from at least one UTF-8 byte, so short texts need no conversion.
  return text.size() > kMaxSettingsTextUnits && Utf8ToUtf16(text).size() > kMaxSettingsTextUnits;
}

class ByteWriter {
 public:
  void Int32(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(bits >> shift));
  }
  void Byte(uint8_t value) { bytes_.push_back(value); }
  void Text(const std::string& text) {
    const std::u16string units = Utf8ToUtf16(TooLong(text) ? std::string(kRootFolderText) : text);
    const auto count = static_cast<uint16_t>(units.size());
    bytes_.push_back(static_cast<uint8_t>(count));
    bytes_.push_back(static_cast<uint8_t>(count >> 8));
    for (char16_t unit : units) {
      bytes_.push_back(static_cast<uint8_t>(unit));
      bytes_.push_back(static_cast<uint8_t>(unit >> 8));
    }
  }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Each read checks the bytes left first; after a short read every later read fails too.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Int32(int32_t& value) {
    if (!Has(4)) return false;
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | bytes_[pos_ + static_cast<size_t>(i)];
    value = static_cast<int32_t>(bits);
    pos_ += 4;
    return true;
  }
  bool Byte(uint8_t& value) {
    if (!Has(1)) return false;
    value = bytes_[pos_++];
    return true;
  }
  bool Text(std::string& text) {
    if (!Has(2)) return false;
    const size_t count = bytes_[pos_] | (size_t{bytes_[pos_ + 1]} << 8);
    if (!Has(2 + 2 * count)) return false;
    pos_ += 2;
    std::u16string units(count, u'\0');
    for (size_t i = 0; i < count; ++i, pos_ += 2) {
      units[i] = static_cast<char16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    }
    text = Utf16ToUtf8(units);
    return true;
  }

 private:
  bool Has(size_t n) const { return bytes_.size() - pos_ >= n; }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// Half the room left beside a window, truncated toward zero; 64-bit so no screen size overflows.
int32_t Centred(int32_t screen, int32_t window) { return static_cast<int32_t>((int64_t{screen} - window) / 2); }

}  // namespace

void LimitSettingsTexts(AppOptions& o) {
  for (std::string* text : {&o.LastSaveDir, &o.LastOpenDir, &o.BatchSaveDir, &o.SameNameDir}) {
    if (TooLong(*text)) *text = kRootFolderText;
  }
  for (std::string& text : o.RecentFiles) {
    if (TooLong(text)) text = kRootFolderText;
  }
}

std::vector<uint8_t> EncodeSettings(const AppOptions& o) {
  ByteWriter w;
  w.Text(o.LastSaveDir);
  w.Text(o.LastOpenDir);
  w.Int32(o.MainLeft);
  w.Int32(o.MainTop);
  w.Int32(o.AboutLeft);
  w.Int32(o.AboutTop);
  w.Byte(o.OptFlags);
  w.Byte(o.AutoUse);
  w.Byte(o.LeaveMethod);
  w.Int32(o.LeaveFrames[0]);
  w.Int32(o.LeaveFrames[1]);
  w.Int32(o.MultiSaveLeft);
  w.Int32(o.MultiSaveTop);
  w.Text(o.BatchSaveDir);
  w.Byte(o.BatchSaveMode);
  w.Int32(o.ErrorLeft);
  w.Int32(o.ErrorTop);
  w.Byte(o.NoChangeMode);
  w.Int32(o.ErrorWidth);
  w.Int32(o.ErrorHeight);
  w.Byte(o.ErrorMaximized);
  w.Byte(o.RememberLeave);
  w.Text(o.SameNameDir);
  for (size_t i = o.RecentFiles.size(); i-- > 0;) w.Text(o.RecentFiles[i]);
  return w.Take();
}

std::optional<AppOptions> DecodeSettings(std::span<const uint8_t> bytes) {
  ByteReader r(bytes);
  AppOptions o;
  bool ok = r.Text(o.LastSaveDir) && r.Text(o.LastOpenDir) && r.Int32(o.MainLeft) && r.Int32(o.MainTop) &&
            r.Int32(o.AboutLeft) && r.Int32(o.AboutTop) && r.Byte(o.OptFlags) && r.Byte(o.AutoUse) &&
            r.Byte(o.LeaveMethod) && r.Int32(o.LeaveFrames[0]) && r.Int32(o.LeaveFrames[1]) &&
            r.Int32(o.MultiSaveLeft) && r.Int32(o.MultiSaveTop) && r.Text(o.BatchSaveDir) && r.Byte(o.BatchSaveMode) &&
            r.Int32(o.ErrorLeft) && r.Int32(o.ErrorTop) && r.Byte(o.NoChangeMode) && r.Int32(o.ErrorWidth) &&
            r.Int32(o.ErrorHeight) && r.Byte(o.ErrorMaximized) && r.Byte(o.RememberLeave) && r.Text(o.SameNameDir);
  for (size_t i = o.RecentFiles.size(); ok && i-- > 0;) ok = r.Text(o.RecentFiles[i]);
  if (!ok) return std::nullopt;
  if (o.NoChangeMode > kLargestNoChangeMode) o.NoChangeMode = 1;
  return o;
}

void ApplyDefaults(AppOptions& o, ScreenSize screen, const std::string& homeFolder) {
  const std::string home = WithTrailingSeparator(homeFolder.empty() ? std::string(kRootFolderText) : homeFolder);
  o.LastSaveDir = home;
  o.LastOpenDir = home;
  o.ErrorWidth = kErrorWidth;
  o.ErrorHeight = kErrorHeight;
  o.MainLeft = Centred(screen.width, kMainWidth);
  o.MainTop = Centred(screen.height, kMainHeight);
  o.AboutLeft = Centred(screen.width, kAboutWidth);
  o.AboutTop = Centred(screen.height, kAboutHeight);
  o.MultiSaveLeft = Centred(screen.width, kMultiSaveWidth);
  o.MultiSaveTop = Centred(screen.height, kMultiSaveHeight);
  o.ErrorLeft = Centred(screen.width, kErrorLeftWidth);
  o.ErrorTop = Centred(screen.height, kErrorTopHeight);
  o.RecentFiles = {};
  o.OptFlags = kDefaultOptFlags;
  o.AutoUse = 0;
  o.LeaveMethod = kLeaveMethodPictureBit;
  o.LeaveFrames = {0, 0};
  o.NoChangeMode = 1;
  o.ErrorMaximized = 0;
  o.RememberLeave = 1;
  o.BatchSaveDir = o.LastSaveDir;
  o.BatchSaveMode = 0;
  o.LevelThresholdDb = kDefaultLevelSetting;
}

}  // namespace tarnwick
