// The IPv4 address control by id: typing moves from field to field as a person expects, values
// are read in host order with the count of filled fields, and the control messages answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "platform/ui/dialog.h"
#include "platform/ui/ip_address_control.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace platform;

namespace {

class AddressDialog : public Dialog {
 public:
  AddressDialog() : Dialog(104) {}
  int changes = 0;

 protected:
  bool OnCommand(int id, unsigned code) override {
    if (id == 1002 && code == EN_CHANGE) ++changes;
    return Dialog::OnCommand(id, code);
  }
};

class IpAddressControlTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(dialog.Create());
    dialog.Widget()->activateWindow();
    QApplication::setActiveWindow(dialog.Widget());
    control = dialog.Item<IpAddressControl>(1002);
    ASSERT_NE(control, nullptr);
  }
  // Keys go wherever the focus is, as they do for a person.
  void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) {
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr);
      if (*k == '<')
        QTest::keyClick(focus, Qt::Key_Backspace);
      else
        QTest::keyClick(focus, *k);
    }
  }
  AddressDialog dialog;
  IpAddressControl* control = nullptr;
};

TEST_F(IpAddressControlTest, TypingMovesFromFieldToFieldAndReadsInHostOrder) {
  struct Case {
    const char* typed;
    std::uint32_t address;
    int filled;
    const wchar_t* text;
  } const cases[] = {
      {"192.168.4.1", 0xC0A80401u, 4, L"192.168.4.1"},
      {"1270000001", 0x7F000001u, 4, L"127.0.0.1"},  // a third digit moves on by itself
      {"10..7", 0x0A070000u, 2, L"10.7.."},          // a dot in an empty field stays there
      {"300.1.2.3", 0xFF010203u, 4, L"255.1.2.3"},   // more than 255 reads as 255
      {"12.34<<<<5", 0x0F000000u, 1, L"15..."},      // Backspace goes back into the field before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    control->ClearAddress();
    control->SetFieldFocus(0);
    Type(c.typed);
    std::uint32_t address = 0;
    EXPECT_EQ(control->GetAddress(&address), c.filled);
    EXPECT_EQ(address, c.address);
    EXPECT_EQ(control->GetWindowText(), c.text);
  }
}

TEST_F(IpAddressControlTest, MessagesSetReadAndClearTheAddressAndEveryChangeIsTold) {
  const Handle h = control->GetSafeHwnd();
  EXPECT_EQ(SendMessage(h, IPM_ISBLANK), 1);
  dialog.changes = 0;
  SendMessage(h, IPM_SETADDRESS, 0, static_cast<LParam>(0xC0A8040Bu));
  EXPECT_GT(dialog.changes, 0);
  std::uint32_t address = 0;
  EXPECT_EQ(SendMessage(h, IPM_GETADDRESS, 0, reinterpret_cast<LParam>(&address)), 4);
  EXPECT_EQ(address, 0xC0A8040Bu);
  EXPECT_EQ(GetDlgItemText(dialog.GetSafeHwnd(), 1002), L"192.168.4.11");
  EXPECT_EQ(FormatIpAddress(address), L"192.168.4.11");
  SetDlgItemText(dialog.GetSafeHwnd(), 1002, L"10.0.300.x");
  EXPECT_EQ(control->GetAddress(&address), 3);
  EXPECT_EQ(address, 0x0A00FF00u);
  SendMessage(h, IPM_CLEARADDRESS);
  EXPECT_EQ(SendMessage(h, IPM_ISBLANK), 1);
}

}  // namespace

namespace {

// A dialog destroyed while a widget's signal runs keeps its widgets until later; events that
// reach the control's fields meanwhile must find nobody listening, not a window that is gone.
TEST_F(IpAddressControlTest, FieldsOfADestroyedDialogOutliveItWithoutReachingIt) {
  auto other = std::make_unique<AddressDialog>();
  ASSERT_TRUE(other->Create());
  QPointer<QLineEdit> field = other->Item<IpAddressControl>(1002)->Field(2);
  {
    WidgetDispatch signal;
    other.reset();
    ASSERT_FALSE(field.isNull());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    QApplication::sendEvent(field, &key);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(field.isNull());
}

}  // namespace
