/*
 * Makes Qt's own dialog and widget texts follow the program's language. For Vietnamese it installs
 * a translator built from a fixed table of (context, source) pairs; for Chinese it loads Qt's
 * shipped qtbase_zh_CN file; for any other language it installs none. Each call removes the
 * translator installed before, so at most one is installed at a time.
 */
#include "platform/ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include <memory>
#include <string>
#include <unordered_map>

namespace platform {
namespace {

// One row of the table: the context and source text Qt asks about, and the Vietnamese text as
// UTF-8.
struct QtText {
  const char* context;
  const char* source;
  const char* vietnamese;
};

// Qt's texts as its sources name them (context, text), the ones a person meets most.
constexpr QtText kVietnamese[] = {
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Save", "Lưu"},
    {"QPlatformTheme", "Save All", "Lưu tất cả"},
    {"QPlatformTheme", "Open", "Mở"},
    {"QPlatformTheme", "Cancel", "Hủy"},
    {"QPlatformTheme", "Close", "Đóng"},
    {"QPlatformTheme", "Apply", "Áp dụng"},
    {"QPlatformTheme", "Reset", "Đặt lại"},
    {"QPlatformTheme", "Help", "Trợ giúp"},
    {"QPlatformTheme", "Discard", "Bỏ đi"},
    {"QPlatformTheme", "&Yes", "&Có"},
    {"QPlatformTheme", "Yes to &All", "Có với &tất cả"},
    {"QPlatformTheme", "&No", "&Không"},
    {"QPlatformTheme", "N&o to All", "Không với tấ&t cả"},
    {"QPlatformTheme", "Abort", "Hủy bỏ"},
    {"QPlatformTheme", "Retry", "Thử lại"},
    {"QPlatformTheme", "Ignore", "Bỏ qua"},
    {"QPlatformTheme", "Restore Defaults", "Khôi phục mặc định"},
    {"QDialogButtonBox", "OK", "OK"},
    {"QMessageBox", "Show Details...", "Hiện chi tiết..."},
    {"QMessageBox", "Hide Details...", "Ẩn chi tiết..."},

    {"QFileDialog", "Look in:", "Tìm trong:"},
    {"QFileDialog", "File &name:", "Tê&n tệp:"},
    {"QFileDialog", "Files of type:", "Loại tệp:"},
    {"QFileDialog", "Open", "Mở"},
    {"QFileDialog", "&Open", "&Mở"},
    {"QFileDialog", "&Save", "&Lưu"},
    {"QFileDialog", "Save As", "Lưu thành"},
    {"QFileDialog", "&Choose", "&Chọn"},
    {"QFileDialog", "Find Directory", "Tìm thư mục"},
    {"QFileDialog", "Directory:", "Thư mục:"},
    {"QFileDialog", "Directories", "Thư mục"},
    {"QFileDialog", "Folder", "Thư mục"},
    {"QFileDialog", "File Folder", "Thư mục"},
    {"QFileDialog", "File", "Tệp"},
    {"QFileDialog", "Files", "Tệp"},
    {"QFileDialog", "%1 File", "Tệp %1"},
    {"QFileDialog", "Unknown", "Không rõ"},
    {"QFileDialog", "All Files (*)", "Mọi tệp (*)"},
    {"QFileDialog", "All files (*)", "Mọi tệp (*)"},
    {"QFileDialog", "My Computer", "Máy tính"},
    {"QFileDialog", "Recent Places", "Nơi mở gần đây"},
    {"QFileDialog", "Back", "Lùi"},
    {"QFileDialog", "Forward", "Tiến"},
    {"QFileDialog", "Go back", "Quay lại"},
    {"QFileDialog", "Go forward", "Đi tiếp"},
    {"QFileDialog", "Parent Directory", "Thư mục cha"},
    {"QFileDialog", "Go to the parent directory", "Lên thư mục cha"},
    {"QFileDialog", "Create New Folder", "Tạo thư mục mới"},
    {"QFileDialog", "Create a New Folder", "Tạo một thư mục mới"},
    {"QFileDialog", "New Folder", "Thư mục mới"},
    {"QFileDialog", "&New Folder", "Thư mục &mới"},
    {"QFileDialog", "List View", "Dạng danh sách"},
    {"QFileDialog", "Detail View", "Dạng chi tiết"},
    {"QFileDialog", "Change to list view mode", "Xem dạng danh sách"},
    {"QFileDialog", "Change to detail view mode", "Xem dạng chi tiết"},
    {"QFileDialog", "Sidebar", "Thanh bên"},
    {"QFileDialog", "List of places and bookmarks", "Các nơi và dấu trang"},
    {"QFileDialog", "&Rename", "Đổi &tên"},
    {"QFileDialog", "&Delete", "&Xóa"},
    {"QFileDialog", "Delete", "Xóa"},
    {"QFileDialog", "Remove", "Gỡ bỏ"},
    {"QFileDialog", "Show &hidden files", "Hiện tệp ẩ&n"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 đã có.\nBạn có muốn thay thế không?"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nKhông tìm thấy tệp.\nHãy kiểm tra lại tên tệp."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nKhông tìm thấy thư mục.\nHãy kiểm tra lại tên thư mục."},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Bạn có chắc muốn xóa '%1' không?"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "'%1' đang được bảo vệ chống ghi.\nBạn vẫn muốn xóa nó chứ?"},
    {"QFileDialog", "Could not delete directory.", "Không xóa được thư mục."},
    {"QFileSystemModel", "Name", "Tên"},
    {"QFileSystemModel", "Size", "Cỡ"},
    {"QFileSystemModel", "Type", "Loại"},
    {"QFileSystemModel", "Kind", "Loại"},
    {"QFileSystemModel", "Date Modified", "Ngày sửa"},
    {"QFileSystemModel", "Computer", "Máy tính"},
    {"QFileSystemModel", "My Computer", "Máy tính"},
    {"QFileSystemModel", "Invalid filename", "Tên tệp không hợp lệ"},
    {"QFileSystemModel",
     "<b>The name \"%1\" cannot be used.</b><p>Try using another name, with fewer characters or no punctuation "
     "marks.",
     "<b>Không dùng được tên \"%1\".</b><p>Hãy thử một tên khác, ít ký tự hơn hoặc không có dấu câu."},

    {"QColorDialog", "Select Color", "Chọn màu"},
    {"QColorDialog", "&Basic colors", "Màu &cơ bản"},
    {"QColorDialog", "&Custom colors", "Màu tự c&họn"},
    {"QColorDialog", "&Add to Custom Colors", "&Thêm vào màu tự chọn"},
    {"QColorDialog", "&Pick Screen Color", "&Lấy màu trên màn hình"},
    {"QColorDialog", "Cursor at %1, %2\nPress ESC to cancel", "Con trỏ tại %1, %2\nNhấn ESC để hủy"},
    {"QColorDialog", "Hu&e:", "Sắc &màu:"},
    {"QColorDialog", "&Sat:", "Độ &bão hòa:"},
    {"QColorDialog", "&Val:", "Độ s&áng:"},
    {"QColorDialog", "&Red:", "Đỏ (&R):"},
    {"QColorDialog", "&Green:", "Lục (&G):"},
    {"QColorDialog", "Bl&ue:", "Lam (&U):"},
    {"QColorDialog", "A&lpha channel:", "Kênh a&lpha:"},
    {"QColorDialog", "&HTML:", "&HTML:"},

    {"QFontDialog", "Select Font", "Chọn phông chữ"},
    {"QFontDialog", "&Font", "&Phông chữ"},
    {"QFontDialog", "Font st&yle", "&Kiểu chữ"},
    {"QFontDialog", "&Size", "&Cỡ chữ"},
    {"QFontDialog", "Effects", "Hiệu ứng"},
    {"QFontDialog", "Stri&keout", "&Gạch ngang"},
    {"QFontDialog", "&Underline", "Gạch &dưới"},
    {"QFontDialog", "Sample", "Mẫu"},
    {"QFontDialog", "Wr&iting System", "&Hệ chữ viết"},

    {"QLineEdit", "&Undo", "&Hoàn tác"},
    {"QLineEdit", "&Redo", "&Làm lại"},
    {"QLineEdit", "Cu&t", "&Cắt"},
    {"QLineEdit", "&Copy", "Sao c&hép"},
    {"QLineEdit", "&Paste", "&Dán"},
    {"QLineEdit", "Delete", "Xóa"},
    {"QLineEdit", "Select All", "Chọn tất cả"},
    {"QWidgetTextControl", "&Undo", "&Hoàn tác"},
    {"QWidgetTextControl", "&Redo", "&Làm lại"},
    {"QWidgetTextControl", "Cu&t", "&Cắt"},
    {"QWidgetTextControl", "&Copy", "Sao c&hép"},
    {"QWidgetTextControl", "Copy &Link Location", "Chép địa chỉ &liên kết"},
    {"QWidgetTextControl", "&Paste", "&Dán"},
    {"QWidgetTextControl", "Delete", "Xóa"},
    {"QWidgetTextControl", "Select All", "Chọn tất cả"},
};

// Qt ships no Vietnamese translation of its own texts: this table stands in for one.
class VietnameseQtTranslator : public QTranslator {
 public:
  // Builds the lookup once per translator; emplace keeps the first text if two rows share a
  // context and source.
  VietnameseQtTranslator() {
    for (const QtText& t : kVietnamese) texts_.emplace(Key(t.context, t.source), QString::fromUtf8(t.vietnamese));
  }
  // The disambiguation and plural count are ignored, so every form of a text gets the same answer.
  // An empty QString tells Qt that this translator has no translation for the text.
  QString translate(const char* context, const char* source, const char* /*disambiguation*/, int /*n*/) const override {
    if (!context || !source) return {};
    const auto it = texts_.find(Key(context, source));
    return it == texts_.end() ? QString() : it->second;
  }
  // A default-constructed QTranslator with nothing loaded reports itself empty; this one has no
  // loaded file but does have texts.
  bool isEmpty() const override { return false; }

 private:
  // Joins context and source with a separator character, so that one pair cannot form the same key
  // as a different pair.
  static std::string Key(const char* context, const char* source) { return std::string(context) + '\x04' + source; }
  std::unordered_map<std::string, QString> texts_;
};

// Owns the installed translator; Qt keeps only a pointer, so it must outlive its installation.
std::unique_ptr<QTranslator>& Installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

bool UseQtTranslations(Language language) {
  // The old translator is taken out of Qt before it is destroyed, so Qt never holds a pointer to a
  // freed object.
  if (Installed()) {
    QCoreApplication::removeTranslator(Installed().get());
    Installed().reset();
  }
  std::unique_ptr<QTranslator> translator;
  if (language == Language::Vietnamese) {
    translator = std::make_unique<VietnameseQtTranslator>();
  } else if (language == Language::Chinese) {
    translator = std::make_unique<QTranslator>();
    // When the file cannot be loaded, false is returned and no translator remains installed, not
    // even the previous one.
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      return false;
  } else {
    // Any other language installs no translator, so Qt shows its own untranslated texts.
    return true;
  }
  // Installed only once creation or loading has succeeded; ownership then moves to the static
  // holder.
  QCoreApplication::installTranslator(translator.get());
  Installed() = std::move(translator);
  return true;
}

}  // namespace platform
