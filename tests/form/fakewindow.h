#pragma once

// The window the form tests give the flow: it keeps the field texts, the
// views and everything it is told, in order, for the tests to read.

#include "calc/text.h"
#include "form/flow.h"
#include "form/mainformtable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace voltrane::form::fake {

// Every character half the font size wide: «222,222» takes 56 px at 16 px.
inline int halfEmWidth(const std::u32string &text, int pixelSize) { return static_cast<int>(text.size()) * pixelSize / 2; }

class FakeWindow : public FieldAccess, public ErrorReporter {
public:
    explicit FakeWindow(char32_t separator)
    {
        for (const ControlRow &c : mainFormControls())
            if (c.kind == ControlKind::Edit)
                texts[c.id] = toUtf8(defaultText(c.id, separator));
    }
    std::u32string fieldText(Control field) const override { return fromUtf8(texts.at(field)); }
    ResultMetrics resultMetrics(Control field) const override
    {
        EXPECT_TRUE(isResultField(field)) << controlName(field);
        return {inkWidth, kControlFont.pixelSize, halfEmWidth};
    }
    void showView(Control field, const ResultView &view) override
    {
        ASSERT_TRUE(isResultField(field)) << controlName(field);
        texts[field] = toUtf8(view.text);
        views[field] = view;
        told.push_back({field, view.state == ResultState::Current ? (view.description.empty() ? "current" : "notes")
                               : view.state == ResultState::Stale ? "stale"
                                                                  : "typed over"});
    }
    void reportError(const std::u32string &boxText, ReportTiming timing) override
    {
        reports.push_back({toUtf8(boxText), timing});
        told.push_back({Control::None, "report"});
    }
    void setInputText(Control field, const std::u32string &text) override
    {
        ASSERT_TRUE(isInputField(field)) << controlName(field);
        texts[field] = toUtf8(text);
        inputWrites.push_back(field);
    }
    void showCarryOver(const CarryOverState &state) override { carryOvers.push_back(state); }
    // An input field's ink area: its designed width less a 2-px frame and
    // the ink margin on each side (52 px in the ring's 60-px fields).
    FieldMetrics inputMetrics(Control field) const override
    {
        EXPECT_TRUE(isInputField(field)) << controlName(field);
        return {controlRow(field).rect.width - 2 * (2 + kResultInkMargin), kControlFont.pixelSize, halfEmWidth};
    }
    void showInputView(Control field, const InputView &view) override
    {
        ASSERT_TRUE(isInputField(field)) << controlName(field);
        EXPECT_EQ(view.text, fromUtf8(texts.at(field))) << "the field's own text";
        inputViews[field] = view;
        inputsTold.push_back(field);
    }
    // The fields whose views carry the warning mark.
    std::set<Control> warned() const
    {
        std::set<Control> out;
        for (const auto &[field, v] : views)
            if (v.mark)
                out.insert(field);
        return out;
    }
    // A current result's notes as its description says them, a line each
    // (warnings first, then derived values).
    std::vector<std::string> lines(Control field) const
    {
        std::vector<std::string> out;
        if (views.count(field) == 0 || views.at(field).state != ResultState::Current)
            return out;
        const std::string description = toUtf8(views.at(field).description);
        for (std::size_t start = 0; start < description.size();) {
            const std::size_t end = std::min(description.find('\n', start), description.size());
            out.push_back(description.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

    std::vector<std::string> get(std::initializer_list<Control> fields) const
    {
        std::vector<std::string> out;
        for (Control f : fields)
            out.push_back(texts.at(f));
        return out;
    }
    // The user types a result field over: the window tells the flow.
    void typeOver(MainFormFlow &flow, Control field, const char *text)
    {
        texts[field] = text;
        flow.resultEdited(field);
    }
    // The user types into an input field: the window tells the flow.
    void type(MainFormFlow &flow, Control field, const char *text)
    {
        texts[field] = text;
        flow.inputEdited(field);
    }

    struct Report {
        std::string text;
        ReportTiming timing;
        bool operator==(const Report &other) const { return text == other.text && timing == other.timing; }
    };
    int inkWidth = 66;  // a 70-px field less its frame and margins
    std::map<Control, std::string> texts;
    std::map<Control, ResultView> views;                // as last shown
    std::vector<std::pair<Control, std::string>> told;  // every view shown and every report, in order
    std::vector<Report> reports;
    std::vector<Control> inputWrites;          // every setInputText, in order
    std::vector<CarryOverState> carryOvers;    // every showCarryOver, in order
    std::map<Control, InputView> inputViews;   // as last shown
    std::vector<Control> inputsTold;           // every showInputView, in order
};

}  // namespace voltrane::form::fake
