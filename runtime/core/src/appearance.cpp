#include "rt/appearance.h"

#include "rt/error.h"

namespace rt {

namespace {
bool holdsColour(size_t index) { return index != WindowShadow && index != ThreeD && index != DesktopPattern; }
}  // namespace

AppearanceTable::AppearanceTable() : bytes_(kStartBytes) {
    for (size_t i = 0; i < kEntries; ++i)
        if (holdsColour(i)) colours_[i] = Colour::checked(bytes_[i]);
    deriveMenuColours();
}

AppearanceTable::AppearanceTable(const AppearanceTable& other)
    : bytes_(other.bytes_), colours_(other.colours_), menu_(other.menu_), snapshot_(other.snapshot_),
      redraws_(other.redraws_), screenColumns_(other.screenColumns_) {}

void AppearanceTable::setObserver(AppearanceObserver* owner, int screenColumns) {
    owner_ = owner;
    screenColumns_ = screenColumns;
}

int16_t AppearanceTable::read(int16_t index) const {
    if (static_cast<uint16_t>(index) >= kEntries) raiseError(errPropertyNotFound);
    uint8_t b = bytes_[static_cast<size_t>(index)];
    if (index == DesktopPattern) return b;
    return static_cast<int16_t>(static_cast<int8_t>(b));
}

void AppearanceTable::write(int16_t index, int16_t value) {
    if (static_cast<uint16_t>(index) >= kEntries) raiseError(errPropertyNotFound);
    const auto i = static_cast<size_t>(index);
    const auto unsignedValue = static_cast<uint16_t>(value);

    if (index == WindowShadow || index == ThreeD) {
        uint8_t stored = value != 0 ? 255 : 0;
        if (stored == bytes_[i]) return;
        bytes_[i] = stored;
        deriveMenuColours();
        redraw();
        return;
    }
    if (index == DesktopPattern) {
        if (unsignedValue > 255) raiseError(errInvalidPropertyValue);
        if (value == 0) {
            if (screenColumns_ != kScreenColumns) raiseError(errInvalidScreenMode);
            // The owner composes the picture, later and with the table as it
            // is now; a second write before then asks for the same picture.
            if (!asWritten_) asWritten_.reset(new AppearanceTable(*this));
            snapshot_.reset();
            bytes_[i] = 0;
            deriveMenuColours();
            tell(AppearanceChange::SnapshotDue);
            return;  // shown wherever the desktop is drawn next
        }
        asWritten_.reset();
        snapshot_.reset();
        bytes_[i] = static_cast<uint8_t>(value);
        deriveMenuColours();
        redraw();
        return;
    }
    const Colour colour = Colour::checked(value);
    if (colours_[i] == colour) return;
    colours_[i] = colour;
    bytes_[i] = static_cast<uint8_t>(colour.index());
    deriveMenuColours();
    redraw();
}

Colour AppearanceTable::lightEdge(Colour back) {
    // Black and dark grey take light grey; the rest swap brightness.
    static constexpr std::array<Colour, kColourCount> kLight = {7, 9, 10, 11, 12, 13, 14, 15,
                                                                7, 1, 2,  3,  4,  5,  6,  7};
    return kLight[static_cast<size_t>(back.index())];
}

Colour AppearanceTable::darkEdge(Colour back) { return back == Colour(0) ? Colour(8) : Colour(0); }

void AppearanceTable::deriveMenuColours() {
    const Colour back = colour(MenuBack), selBack = colour(MenuSelectedBack);
    menu_.item = makeAttr(colour(MenuFore), back);
    menu_.disabled = makeAttr(colour(DisabledFore), back);
    menu_.accessKey = makeAttr(colour(AccessKeyFore), back);
    menu_.selected = makeAttr(colour(MenuSelectedFore), selBack);
    menu_.selectedAccessKey = makeAttr(colour(AccessKeyFore), selBack);
}

void AppearanceTable::takeSnapshot(const TextScreen& screen) {
    if (!asWritten_) return;
    asWritten_.reset();
    snapshot_ = screen;
}

void AppearanceTable::redraw() {
    ++redraws_;
    tell(AppearanceChange::Redraw);
}

void AppearanceTable::tell(AppearanceChange change) {
    if (owner_) owner_->appearanceChanged(change);
}

}  // namespace rt
