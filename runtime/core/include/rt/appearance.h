// The screen appearance table: 18 one-byte settings that decide how the
// runtime draws what forms do not colour themselves.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "rt/cp437.h"
#include "rt/screen.h"

namespace rt {

enum AppearanceEntry : int16_t {
    AccessKeyFore = 0,
    ActiveBorderBack = 1,
    ActiveBorderFore = 2,
    WindowShadow = 3,
    ButtonFore = 4,
    DesktopBack = 5,
    DesktopFore = 6,
    DesktopPattern = 7,
    DisabledFore = 8,
    MenuBack = 9,
    MenuFore = 10,
    MenuSelectedBack = 11,
    MenuSelectedFore = 12,
    ScrollbarBack = 13,
    ScrollbarFore = 14,
    ThreeD = 15,
    TitleBarBack = 16,
    TitleBarFore = 17,
};

// Attributes of menu items, derived again whenever the table changes.
struct MenuColors {
    Attr item{0, 0};
    Attr disabled{0, 0};
    Attr accessKey{0, 0};
    Attr selected{0, 0};
    Attr selectedAccessKey{0, 0};
};

enum class AppearanceChange : uint8_t {
    Redraw,       // the whole screen must be drawn again
    SnapshotDue,  // entry 7 was written 0: the screen is to become the desktop (takeSnapshot)
};

// The table's owner, told of each change.
class AppearanceObserver {
public:
    virtual void appearanceChanged(AppearanceChange change) = 0;

protected:
    ~AppearanceObserver() = default;
};

class AppearanceTable {
public:
    static constexpr int kEntries = 18;
    static constexpr std::array<uint8_t, kEntries> kStartBytes = {
        15, 7, 0, 255, 0, 0, 7, cp437::kLightShade, 8, 7, 0, 0, 7, 7, 0, 255, 0, 15};

    AppearanceTable();

    // Error 422 outside 0..17. Entry 7 reads without sign, the rest with sign.
    int16_t read(int16_t index) const;
    // Validates, stores and redraws as the write rules say; a refused write
    // raises its error and changes nothing.
    void write(int16_t index, int16_t value);

    // Unchecked accessors for the drawing code.
    uint8_t byte(int index) const { return bytes_[static_cast<size_t>(index)]; }
    Colour colour(AppearanceEntry e) const { return colours_[e]; }
    bool flag(AppearanceEntry e) const { return bytes_[e] != 0; }
    const MenuColors& menuColors() const { return menu_; }

    // The desktop snapshot taken by writing 0 to entry 7, if one is held.
    const std::optional<TextScreen>& snapshot() const { return snapshot_; }
    // From a write of 0 to entry 7 until takeSnapshot(): the table as it
    // stood at that write, for the owner to compose the picture with.
    const AppearanceTable* snapshotDue() const { return asWritten_.get(); }
    // The screen the owner composed for a due snapshot becomes the desktop.
    void takeSnapshot(const TextScreen& screen);

    // Edge colours of the 3-D look, from a control's back colour.
    static Colour lightEdge(Colour back);
    static Colour darkEdge(Colour back);

    // How many writes asked for a whole-screen redraw (tests observe this).
    long redrawCount() const { return redraws_; }

    // Tells `owner` of each change from now on (null for nobody).
    // `screenColumns` is the width of its screen: a snapshot needs 80.
    void setObserver(AppearanceObserver* owner, int screenColumns = kScreenColumns);

private:
    AppearanceTable(const AppearanceTable& other);  // without the owner, for snapshotDue()
    void deriveMenuColours();
    void redraw();
    void tell(AppearanceChange change);

    std::array<uint8_t, kEntries> bytes_;
    // The colour entries as colours (the others hold black), kept with bytes_.
    std::array<Colour, kEntries> colours_;
    MenuColors menu_;
    std::optional<TextScreen> snapshot_;
    long redraws_ = 0;
    AppearanceObserver* owner_ = nullptr;
    int screenColumns_ = kScreenColumns;
    std::unique_ptr<const AppearanceTable> asWritten_;
};

}  // namespace rt
