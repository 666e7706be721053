#include "companions/interface.h"

#include <winddiui.h>

#include "common/dispatcherclient.h"
#include "common/globals.h"

namespace {

// The events the library wants to hear of, as it answers the filter question.
constexpr ULONG kFilterEvents[] = {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_DELETEDC,
                                   DOCUMENTEVENT_QUERYFILTER};

// The dispatcher runs for this user: found, it runs its minimal house-keeping; else it is started
// from the driver folder (retrying while the user wants).
bool EnsureDispatcher() {
  CDispatcher client(CommonGlobals.Names.DispWndClass, CommonGlobals.DispatcherPipeBase);
  return client.Start(TEXT("DrvDocumentEvent")) != 0;
}

}  // namespace

extern "C" int WINAPI DrvDocumentEvent(HANDLE, HDC, int event, ULONG, PVOID, ULONG out_size, PVOID out) {
  switch (event & 0xFFFF) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE:
      // The device context is made with the caller's settings unchanged.
      if (out && out_size >= sizeof(DEVMODEW*)) *static_cast<DEVMODEW**>(out) = nullptr;
      return 1;
    case DOCUMENTEVENT_CREATEDCPOST:  // frees what CREATEDCPRE handed out: nothing
    case DOCUMENTEVENT_RESETDCPOST:
      return 1;
    case DOCUMENTEVENT_STARTDOC:
      return EnsureDispatcher() ? 1 : -1;
    case DOCUMENTEVENT_STARTPAGE:
    case DOCUMENTEVENT_ENDPAGE:
    case DOCUMENTEVENT_ENDDOC:
    case DOCUMENTEVENT_ABORTDOC:
    case DOCUMENTEVENT_DELETEDC:
    case DOCUMENTEVENT_ESCAPE:
    case DOCUMENTEVENT_ENDDOCPOST:
    case DOCUMENTEVENT_STARTDOCPOST:
      return 1;
    case DOCUMENTEVENT_QUERYFILTER: {
      auto* filter = static_cast<DOCEVENT_FILTER*>(out);
      if (!filter) return 1;
      constexpr ULONG n = sizeof kFilterEvents / sizeof kFilterEvents[0];
      if (filter->cElementsAllocated < n) {
        filter->cElementsNeeded = n;
        return 1;
      }
      filter->cElementsReturned = n;
      for (ULONG i = 0; i < n; ++i) filter->aDocEventCall[i] = kFilterEvents[i];
      return 1;
    }
    default:
      return 0;
  }
}
