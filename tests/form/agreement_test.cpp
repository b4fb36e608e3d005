// The picker and the ring group agree: a ring the picker says works raises
// no warning on N or B once taken, and every ring it rejects raises one —
// every stock ring, for designs carried from the converter and typed.
#include "calc/catalogue.h"
#include "calc/text.h"
#include "form/flow.h"
#include "form/picker.h"
#include "tests/form/fakewindow.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace voltrane;
using namespace voltrane::form;
using voltrane::form::fake::FakeWindow;

namespace {

struct Design {
    const char *name;
    // Carried: the converter's inputs changed from its defaults, calculated and
    // carried into the ring. Typed: the ring's L (мкГн) and I (А).
    bool carried;
    std::map<Control, const char *> texts;
};

TEST(PickerAndRingGroup, AgreeOnEveryStockRing)
{
    // Converter: Edit4 Vin, Edit7 Vout, Edit2 Iout, Edit8 LIR, Edit9 f (кГц).
    // Ring: Edit15 L, Edit16 I.
    const Design designs[] = {
        {"the default converter carried", true, {}},
        {"100 кГц, 2 А carried", true, {{Control::Edit9, "100"}, {Control::Edit2, "2"}}},
        {"300 кГц, 5 А from 48 В carried", true, {{Control::Edit9, "300"}, {Control::Edit2, "5"}, {Control::Edit4, "48"}}},
        {"500 кГц, 10 А, LIR 40 % carried", true,
         {{Control::Edit9, "500"}, {Control::Edit2, "10"}, {Control::Edit4, "48"}, {Control::Edit8, "40"}}},
        {"20 кГц, 15 А carried", true, {{Control::Edit9, "20"}, {Control::Edit2, "15"}}},
        {"222,222 мкГн at 6,9 А typed", false, {{Control::Edit15, "222,222"}, {Control::Edit16, "6,9"}}},
        {"222,222 мкГн at 50 А typed", false, {{Control::Edit15, "222,222"}, {Control::Edit16, "50"}}},
        {"10 мкГн at 90 А typed", false, {{Control::Edit15, "10"}, {Control::Edit16, "90"}}},
        {"5 мкГн at 150 А typed", false, {{Control::Edit15, "5"}, {Control::Edit16, "150"}}},
        {"1000 мкГн at 0,5 А typed", false, {{Control::Edit15, "1000"}, {Control::Edit16, "0,5"}}},
        {"0,1 мкГн at 1 А typed", false, {{Control::Edit15, "0,1"}, {Control::Edit16, "1"}}},
        {"100000 мкГн at 0,01 А typed", false, {{Control::Edit15, "100000"}, {Control::Edit16, "0,01"}}},
    };
    for (const Design &design : designs) {
        SCOPED_TRACE(design.name);
        FakeWindow window(U',');
        MainFormFlow flow(window, window);
        flow.firstShow(U',');
        for (const auto &[field, text] : design.texts)
            window.type(flow, field, text);
        if (design.carried) {
            ASSERT_TRUE(flow.calculateConverter(U','));
            ASSERT_TRUE(flow.carryOver(U','));
        }
        const std::optional<PickerRequest> request = flow.pickerRequest(U',');
        ASSERT_TRUE(request.has_value());
        ASSERT_EQ(request->carried.has_value(), design.carried);
        const RingPicker picker(*request);
        ASSERT_EQ(picker.judged().size(), catalogue().ringCount);
        std::size_t working = 0, disagreeing = 0;
        for (const PickerRow &row : picker.judged()) {
            ASSERT_TRUE(flow.takeRing(*row.ring, U','));
            // Still the picker's design: the ring's L and I and the carried converter.
            ASSERT_EQ(flow.checkContext().ring.carried.has_value(), design.carried);
            const bool warned = !flow.result(Control::Edit19).notes.warnings.empty() ||
                                !flow.result(Control::Edit17).notes.warnings.empty();
            working += row.works;
            if (warned == row.works && ++disagreeing <= 5) {
                std::string notes;
                for (Control field : {Control::Edit19, Control::Edit17})
                    for (const std::u32string &line : flow.result(field).notes.warnings)
                        notes += "\n  " + toUtf8(line);
                ADD_FAILURE() << row.ring->partNumber << " (" << row.ring->material->name << "): the picker says «"
                              << problemWords(row.design.problem) << "», the ring group "
                              << (warned ? "warns:" : "warns of nothing") << notes;
            }
        }
        EXPECT_EQ(disagreeing, 0u);
        EXPECT_EQ(working, picker.workingCount());
    }
}

}  // namespace
