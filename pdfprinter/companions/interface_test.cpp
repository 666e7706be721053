// The document events that need no dispatcher: the answers GDI acts on (the settings left as the
// caller gave them, the filter of wanted events, unknown events not supported). The start of a
// document, which starts the dispatcher, is shown by the printing chain's tests.
#include "companions/interface.h"

#include <gtest/gtest.h>
#include <winddiui.h>

#include <vector>

namespace {

TEST(DocumentEvents, AnswerAsGdiExpects) {
  struct Case {
    int event;
    int result;
  };
  // Only the low 16 bits name the event.
  for (const Case c : {Case{DOCUMENTEVENT_CREATEDCPOST, 1}, Case{DOCUMENTEVENT_RESETDCPOST, 1},
                       Case{DOCUMENTEVENT_STARTPAGE, 1}, Case{DOCUMENTEVENT_ENDDOC, 1}, Case{DOCUMENTEVENT_DELETEDC, 1},
                       Case{DOCUMENTEVENT_STARTDOCPOST, 1}, Case{0x10000 | DOCUMENTEVENT_ENDPAGE, 1}, Case{0, 0},
                       Case{15, 0}, Case{0x10000, 0}})
    EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, c.event, 0, nullptr, 0, nullptr), c.result) << c.event;

  for (int event : {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_RESETDCPRE}) {
    DEVMODEW mode{};
    DEVMODEW* out = &mode;
    EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, event, 0, nullptr, sizeof out, &out), 1);
    EXPECT_EQ(out, nullptr) << event;
  }
}

TEST(DocumentEvents, TheFilterNamesFourEventsWhenThereIsRoom) {
  std::vector<DWORD> buf(16, 0xEEEEEEEE);
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(buf.data());
  filter->cbSize = sizeof(DOCEVENT_FILTER) + 2 * sizeof(DWORD);
  filter->cElementsAllocated = 3;
  filter->cElementsNeeded = 0;
  filter->cElementsReturned = 0;
  EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, filter->cbSize, filter), 1);
  EXPECT_EQ(filter->cElementsNeeded, 4u);
  EXPECT_EQ(filter->cElementsReturned, 0u);
  EXPECT_EQ(filter->aDocEventCall[0], 0xEEEEEEEEu);

  filter->cElementsAllocated = 4;
  EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, filter->cbSize, filter), 1);
  EXPECT_EQ(filter->cElementsReturned, 4u);
  EXPECT_EQ(std::vector<DWORD>(filter->aDocEventCall, filter->aDocEventCall + 5),
            (std::vector<DWORD>{DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_DELETEDC,
                                DOCUMENTEVENT_QUERYFILTER, 0xEEEEEEEE}));
}

}  // namespace
