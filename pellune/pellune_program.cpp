/*
 * Describes Pellune to the platform. Start sets the UI language, prepares the shared buffer pool,
 * then opens the main dialog. The instance it returns wraps the dialog's instance.
 */
#include "pellune/pellune_program.h"

#include "pellune/pellune_dlg.h"
#include "shared/fileshare/chunk_file.h"
#include "shared/language/ui_language.h"

namespace {

// The running program: its window, and the buffer pool released once the window (and with it the
// server) is gone.
class PelluneInstance : public platform::ProgramInstance {
 public:
  explicit PelluneInstance(std::unique_ptr<platform::ProgramInstance> window) : window_(std::move(window)) {}
  ~PelluneInstance() override {
    // The window, and with it the server, is destroyed before the pool is freed.
    window_.reset();
    TBufferPool::Instance().Free();
  }
  QWidget* MainWidget() const override { return window_->MainWidget(); }

 private:
  std::unique_ptr<platform::ProgramInstance> window_;
};

std::unique_ptr<platform::ProgramInstance> Start(const std::vector<std::string>&) {
  InitUiLanguage(LanguageSet::EnglishChineseVietnamese);
  TBufferPool::Instance().Init(50, 1310720);
  std::unique_ptr<platform::ProgramInstance> window = platform::StartDialogProgram(std::make_unique<CPelluneDlg>());
  // Without a window there is no program, and null is returned.
  if (!window) return nullptr;
  return std::make_unique<PelluneInstance>(std::move(window));
}

}  // namespace

const platform::ProgramInfo& PelluneProgram() {
  static const platform::ProgramInfo program{"Pellune", "pellune", nullptr, Start};
  return program;
}
