// The modal message box: a text, a title and one of six button sets.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "rt/border_style.h"
#include "rt/error.h"
#include "rt/message_box.h"
#include "rt/internal/runtime.h"

namespace rt {

namespace {

struct ButtonChoice {
    const char* caption;
    int16_t code;
};

struct ButtonSet {
    std::vector<ButtonChoice> buttons;
    int cancel;  // index of the button Esc chooses, -1 for none
};

const ButtonSet& buttonSet(int16_t style) {
    // In the order of the button sets of MessageBoxStyle.
    static const ButtonSet sets[] = {
        {{{"OK", answerOk}}, 0},
        {{{"OK", answerOk}, {"Cancel", answerCancel}}, 1},
        {{{"&Abort", answerAbort}, {"&Retry", answerRetry}, {"&Ignore", answerIgnore}}, -1},
        {{{"&Yes", answerYes}, {"&No", answerNo}, {"Cancel", answerCancel}}, 2},
        {{{"&Yes", answerYes}, {"&No", answerNo}}, -1},
        {{{"&Retry", answerRetry}, {"Cancel", answerCancel}}, 1},
    };
    int set = style & buttonSetBits;
    if (set > buttonsRetryCancel) set = buttonsOk;
    return sets[set];
}

// Word-wrapped lines no wider than `width`; a word longer than that is cut.
std::vector<std::string> wrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line, word;
    auto flushWord = [&] {
        while (static_cast<int>(word.size()) > width) {
            if (!line.empty()) lines.push_back(line), line.clear();
            lines.push_back(word.substr(0, static_cast<size_t>(width)));
            word.erase(0, static_cast<size_t>(width));
        }
        if (word.empty()) return;
        if (line.empty()) line = word;
        else if (static_cast<int>(line.size() + 1 + word.size()) <= width) line += " " + word;
        else lines.push_back(line), line = word;
        word.clear();
    };
    for (char c : text) {
        if (c == '\n') {
            flushWord();
            lines.push_back(line);
            line.clear();
        } else if (c == ' ') {
            flushWord();
        } else {
            word.push_back(c);
        }
    }
    flushWord();
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

// Buttons of the box: the arrow keys and plain access keys work among them.
class MessageButton : public CommandButton {
public:
    using CommandButton::CommandButton;
    std::vector<MessageButton*>* group = nullptr;

    bool handleKey(const KeyEvent& key) override {
        if (CommandButton::handleKey(key)) return true;
        if (!group) return false;
        auto self = std::find(group->begin(), group->end(), this);
        const int n = static_cast<int>(group->size()), i = static_cast<int>(self - group->begin());
        int step = 0;
        if (key.code == keyLeft || key.code == keyUp) step = n - 1;
        if (key.code == keyRight || key.code == keyDown) step = 1;
        if (step != 0) {
            (*group)[static_cast<size_t>((i + step) % n)]->SetFocus();
            return true;
        }
        if (key.ch <= ' ') return false;
        const char want = static_cast<char>(std::toupper(key.ch));
        for (MessageButton* b : *group) {
            if (b->accessKey() != want) continue;
            b->accessKeyPressed();
            return true;
        }
        return false;
    }
};

constexpr int kGap = 2, kButtonHeight = 3;

// Where the parts of a box stand.
struct BoxLayout {
    std::vector<std::string> lines;  // the text, wrapped
    std::vector<int> buttonWidths;
    int buttonsWidth = 0;  // the row of buttons with the gaps between them
    int interior = 0;      // columns inside the frame
    int height = 0;        // rows, frame included
};

// As wide as the text, the buttons or the title need, as far as the screen
// allows; the text is cut so that the buttons stay on the screen.
BoxLayout layOut(const std::string& text, const std::string& title, const ButtonSet& set, int columns, int rows) {
    BoxLayout layout;
    layout.buttonsWidth = -kGap;
    for (const auto& b : set.buttons) {
        const int w = std::max(10, static_cast<int>(parseCaption(b.caption).text.size()) + 6);
        layout.buttonWidths.push_back(w);
        layout.buttonsWidth += w + kGap;
    }
    const int maxInterior = columns - 4;
    layout.lines = wrap(text, maxInterior - 4);
    layout.lines.resize(std::min(layout.lines.size(), static_cast<size_t>(std::max(1, rows - kButtonHeight - 4))));
    int textWidth = 0;
    for (const auto& l : layout.lines) textWidth = std::max(textWidth, static_cast<int>(l.size()));
    layout.interior = std::min(std::max({textWidth + 4, layout.buttonsWidth + 4, static_cast<int>(title.size()) + 8}),
                               maxInterior);
    layout.height = std::min(rows, static_cast<int>(layout.lines.size()) + kButtonHeight + 4);
    return layout;
}

// "&" in a message is text, not an access key.
std::string withoutAccessKeys(const std::string& line) {
    std::string shown;
    for (char c : line) shown += c == '&' ? std::string("&&") : std::string(1, c);
    return shown;
}

// The modal dialog, centred, with one label per line of text.
std::unique_ptr<Form> boxForm(const std::string& title, const BoxLayout& layout, int columns, int rows) {
    auto form = std::make_unique<Form>("MsgBox");
    form->caption = title;
    form->borderStyle = BorderStyle::FixedDialog;
    form->minButton = false;
    form->maxButton = false;
    form->controlBox = false;
    form->modal = true;
    form->setSize(layout.height, layout.interior + 2);
    form->setTop((rows - layout.height) / 2);
    form->setLeft((columns - layout.interior - 2) / 2);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        auto label = std::make_unique<Label>("Text", static_cast<int16_t>(i));
        label->setBounds(1 + static_cast<int>(i), 2, 1, layout.interior - 4);
        label->setCaption(withoutAccessKeys(layout.lines[i]));
        form->add(std::move(label));
    }
    return form;
}

// The set's buttons, centred in a row at the bottom; a click answers `result`.
std::vector<MessageButton*> addButtons(Form& form, const BoxLayout& layout, const ButtonSet& set, int16_t& result) {
    std::vector<MessageButton*> group;
    int col = (layout.interior - layout.buttonsWidth) / 2;
    for (size_t i = 0; i < set.buttons.size(); ++i) {
        const ButtonChoice& choice = set.buttons[i];
        const int index = static_cast<int>(i);
        auto button = std::make_unique<MessageButton>("Button", static_cast<int16_t>(index));
        button->setBounds(layout.height - 2 - kButtonHeight, col, kButtonHeight, layout.buttonWidths[i]);
        button->setCaption(choice.caption);
        button->setTabIndex(index);
        button->isCancel = index == set.cancel;
        const int16_t code = choice.code;
        button->onClick = [&result, code](int16_t&) { result = code; };
        group.push_back(&form.add(std::move(button)));
        col += layout.buttonWidths[i] + kGap;
    }
    return group;
}

// The button the style names as the default, the first where it names none of the set's.
size_t defaultButton(int16_t style, size_t count) {
    const auto index = static_cast<size_t>((style >> kDefaultButtonShift) & kDefaultButtonBits);
    return index < count ? index : 0;
}

}  // namespace

int16_t Runtime::messageBox(const std::string& text, int16_t style, const std::string& title) {
    const ButtonSet& set = buttonSet(style);
    const BoxLayout layout = layOut(text, title, set, columns(), rows());
    std::unique_ptr<Form> form = boxForm(title, layout, columns(), rows());
    int16_t result = 0;
    std::vector<MessageButton*> group = addButtons(*form, layout, set, result);
    for (MessageButton* b : group) b->group = &group;

    Form* previous = activeForm();
    Form& box = load(std::move(form));
    box.setVisible(true);
    // The box's default button is where the focus starts, not a default
    // mark: Enter presses whichever button the arrows have moved to.
    box.focus(group[defaultButton(style, group.size())]);
    auto close = [&] {
        box.modal = false;
        unload(box);
        if (previous && previous->loaded()) activate(*previous);
    };
    try {
        runLoop([&] { return result != 0; });
    } catch (...) {
        close();  // the program ends: the report must not sit behind a dead box
        throw;
    }
    close();
    return result;
}

}  // namespace rt
