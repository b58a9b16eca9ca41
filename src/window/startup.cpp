// The toolkit's start-up and event boundary, shared by every backend.
#include <new>

#include "platform/backend.h"
#include "platform/runtime.h"
#include "window/frmMain.h"

namespace lorvex {
namespace {

template <typename Event>
void RunEvent(Event&& event) {
  try {
    event();
  } catch (const RuntimeError& error) {
    backend::ReportErrorAndEnd(error);
  } catch (const std::bad_alloc&) {
    backend::ReportErrorAndEnd(RuntimeError(kOutOfMemory, "Out of memory"));
  }
}

}  // namespace

int RunStartUpObject() {
  frmMain form;
  RunEvent([&] {
    CreateForm(form, frmMain::Definition());
    form.Form_Load();
    backend::ShowForm(form);
  });
  const int status = backend::RunMessageLoop(form);
  // Esc and closing the window end the loop.
  RunEvent([&] { form.Form_Unload(); });
  return status;
}

void RaiseTimerEvent(Form& form) {
  Timer& timer = form.timer();
  if (timer.in_event_ || !timer.Enabled()) return;
  timer.in_event_ = true;
  // frmMain is the toolkit's only form.
  auto& main_form = static_cast<frmMain&>(form);
  RunEvent([&] { main_form.TMC_Timer(); });
  timer.in_event_ = false;
}

}  // namespace lorvex
