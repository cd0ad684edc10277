// Controls: the eight kinds a form is built from. Each keeps its own state,
// validates its properties, and draws itself into the text screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rt/input.h"
#include "rt/painter.h"
#include "rt/screen.h"
#include "rt/visual.h"

namespace rt {

class AppearanceTable;
class Form;
class Frame;

enum class ControlKind { Label, ListBox, ComboBox, Frame, PictureBox, CommandButton, CheckBox };

// Event procedures. Arguments are 16-bit integers passed by reference;
// a control-array member passes its Index, other controls pass -1.
using IndexHandler = std::function<void(int16_t& Index)>;
using KeyDownHandler = std::function<void(int16_t& Index, int16_t& KeyCode, int16_t& Shift)>;

// What a control needs to draw itself.
struct DrawContext {
    Painter& painter;
    const AppearanceTable& appearance;
    Rect bounds;       // the control's outer rectangle on the screen
    bool focused;      // holds the focus of the active form
    bool formActive;
};

class Control : public Visual {
public:
    Control(ControlKind kind, std::string name, int16_t index);
    ~Control() override = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ControlKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    int16_t index() const { return index_; }  // -1 when not an array member
    Form* form() const { return form_; }
    Frame* container() const { return container_; }  // null: the form

    virtual void setVisible(bool v);
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool tabStop() const { return tabStop_; }
    void setTabStop(bool t);
    int tabIndex() const { return tabIndex_; }
    void setTabIndex(int t) { tabIndex_ = t; }

    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);
    char accessKey() const;  // 0 when the caption marks none

    // Visible with every container visible.
    bool shown() const;
    // Can receive the focus now (Tab also needs TabStop).
    virtual bool canFocus() const;
    // Gives this control the focus (raising FocusOut/FocusIn).
    void SetFocus();

    // Screen rectangle, from the form's current position.
    Rect screenRect() const;

    virtual void draw(DrawContext& ctx) const = 0;
    // The text cursor this control wants while focused (row, col on screen).
    virtual bool cursorAt(const Rect& bounds, int& row, int& col) const;

    // Input delivered by the form while this control has the focus / is hit.
    // Return true when consumed.
    virtual bool handleKey(const KeyEvent& key);
    virtual void mouse(const MouseEvent& ev, const Rect& bounds);
    // The runtime's own action for the access key (focus, click, toggle).
    virtual void accessKeyPressed();

    IndexHandler onClick;
    IndexHandler onFocusIn;
    IndexHandler onFocusOut;
    KeyDownHandler onKeyDown;

    void raiseClick();
    void raiseFocusIn();
    void raiseFocusOut();
    void raiseKeyDown(int16_t code, int16_t shift);

protected:
    void changed() const override;
    // Fore on back, or the disabled colour on back while disabled.
    Attr textAttr(const AppearanceTable& a) const;
    // The access key's colour on back, or textAttr while disabled.
    Attr keyAttr(const AppearanceTable& a) const;

private:
    friend class Form;
    friend class Frame;
    ControlKind kind_;
    std::string name_;
    int16_t index_;
    Form* form_ = nullptr;
    Frame* container_ = nullptr;
    bool enabled_ = true, tabStop_ = false;
    int tabIndex_ = 0;
    std::string caption_;
};

class Label : public Control {
public:
    enum class Align { Left, Center };
    explicit Label(std::string name, int16_t index = -1);
    Align alignment = Align::Left;
    bool border = false;
    bool canFocus() const override { return false; }
    void draw(DrawContext& ctx) const override;
    void accessKeyPressed() override;
};

class Frame : public Control {
public:
    explicit Frame(std::string name, int16_t index = -1);
    bool canFocus() const override { return false; }
    void draw(DrawContext& ctx) const override;
    void setVisible(bool v) override;
    void accessKeyPressed() override;
    Rect interiorRect() const;
};

// Entries of a list or combo box, with the selection rules both share.
class EntryList {
public:
    void add(std::string text) { entries_.push_back(std::move(text)); }
    int count() const { return static_cast<int>(entries_.size()); }
    const std::string& at(int i) const { return entries_[static_cast<size_t>(i)]; }
    const std::vector<std::string>& all() const { return entries_; }
    // 380 for a value below -1 or of count or more.
    static void validate(int16_t value, int count);
    // The next entry after `from` (-1: from the top), round the end, whose
    // first letter is `ch` in either case; -1 when there is none.
    int nextWithInitial(int from, uint8_t ch) const;
    // The entry a key selects from `selected` (-1: none): the arrows, Home,
    // End, PageUp and PageDown by `page` where `page` is above 0, and a
    // plain letter (typesInitial) that some entry starts with. Nothing for
    // any other key. The list must not be empty.
    std::optional<int> selectionAfter(int selected, const KeyEvent& key, int page) const;
    static bool typesInitial(const KeyEvent& key) {
        return key.ch > ' ' && (key.shift & (shiftCtrl | shiftAlt)) == 0;
    }

private:
    std::vector<std::string> entries_;
};

class ListBox : public Control {
public:
    explicit ListBox(std::string name, int16_t index = -1);
    void AddEntry(std::string text);
    int count() const { return entries_.count(); }
    const std::string& entry(int i) const { return entries_.at(i); }
    int16_t selectedIndex() const { return selected_; }
    // Selects, keeps it in view, and raises Click inside the write when it changes.
    void setSelectedIndex(int16_t value);
    int topIndex() const { return topIndex_; }
    int visibleRows() const;

    void draw(DrawContext& ctx) const override;
    bool cursorAt(const Rect& bounds, int& row, int& col) const override;
    bool handleKey(const KeyEvent& key) override;
    void mouse(const MouseEvent& ev, const Rect& bounds) override;

private:
    bool hasScrollBar() const { return count() > visibleRows(); }
    void scrollTo(int top);
    void ensureVisible();
    EntryList entries_;
    int16_t selected_ = -1;
    int topIndex_ = 0;
};

class ComboBox : public Control {
public:
    explicit ComboBox(std::string name, int16_t index = -1);
    void AddEntry(std::string text);
    int count() const { return entries_.count(); }
    const std::string& entry(int i) const { return entries_.at(i); }
    int16_t selectedIndex() const { return selected_; }
    void setSelectedIndex(int16_t value);
    bool dropped() const { return dropped_; }
    void openList();
    // The rows its open list takes on a screen of `screenRows`, frame included.
    int listHeight(int screenRows) const;

    void draw(DrawContext& ctx) const override;
    bool cursorAt(const Rect& bounds, int& row, int& col) const override;
    bool handleKey(const KeyEvent& key) override;
    void mouse(const MouseEvent& ev, const Rect& bounds) override;

private:
    friend class ComboDropDown;
    EntryList entries_;
    int16_t selected_ = -1;
    bool dropped_ = false;
};

class PictureBox : public Control {
public:
    explicit PictureBox(std::string name, int16_t index = -1);
    bool border = false;
    void ClearPicture();
    void PrintLine(std::string_view text);
    // The kept image, in box coordinates (row-major, height x width).
    const std::vector<Cell>& image() const { return image_; }
    int printRow() const { return printRow_; }
    int printCol() const { return printCol_; }

    void draw(DrawContext& ctx) const override;
    bool handleKey(const KeyEvent& key) override;
    void mouse(const MouseEvent& ev, const Rect& bounds) override;

private:
    void ensureImage();
    std::vector<Cell> image_;
    int imageHeight_ = 0, imageWidth_ = 0;
    int printRow_ = 0, printCol_ = 0;
};

class CommandButton : public Control {
public:
    explicit CommandButton(std::string name, int16_t index = -1);
    bool isDefault = false;
    bool isCancel = false;
    void draw(DrawContext& ctx) const override;
    bool cursorAt(const Rect& bounds, int& row, int& col) const override;
    bool handleKey(const KeyEvent& key) override;
    void mouse(const MouseEvent& ev, const Rect& bounds) override;
    void accessKeyPressed() override;
    // Clicks the button as the user would.
    void press();
};

class CheckBox : public Control {
public:
    explicit CheckBox(std::string name, int16_t index = -1);
    int16_t value() const { return value_; }
    // 380 outside 0..2; raises Click inside the write when it changes.
    void setValue(int16_t v);
    void toggle();

    void draw(DrawContext& ctx) const override;
    bool cursorAt(const Rect& bounds, int& row, int& col) const override;
    bool handleKey(const KeyEvent& key) override;
    void mouse(const MouseEvent& ev, const Rect& bounds) override;
    void accessKeyPressed() override;

private:
    int16_t value_ = 0;
};

}  // namespace rt
