#include "quenvar/app/quenvar_program.h"

#include "quenvar/shell/main_frame.h"
#include "quenvar/shell/ruva_app.h"

namespace {

// The running program: the application, whose exit work runs when the event loop has ended.
class QuenvarInstance : public platform::ProgramInstance {
 public:
  ~QuenvarInstance() override { app.ExitInstance(); }
  QWidget* MainWidget() const override { return app.GetMainFrame() ? app.GetMainFrame()->Widget() : nullptr; }

  CRuvaApp app;
};

std::unique_ptr<platform::ProgramInstance> Start(const std::vector<std::string>& arguments) {
  auto instance = std::make_unique<QuenvarInstance>();
  if (!instance->app.InitInstance(arguments)) return nullptr;
  return instance;
}

}  // namespace

const platform::ProgramInfo& QuenvarProgram() {
  static const platform::ProgramInfo program{"Quenvar", "quenvar", nullptr, Start};
  return program;
}
