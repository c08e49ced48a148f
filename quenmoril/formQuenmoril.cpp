#include "quenmoril/formQuenmoril.h"

#include "quenmoril/ColumnPictures.h"
#include "quenmoril/MapList.h"
#include "quenmoril/formColumnSelection.h"
#include "quenmoril/formRuleSelection.h"

#include "terravane/AppLib.h"
#include "terravane/DataDefinition.h"

#include "platform/fs/FileSystem.h"
#include "platform/ini/IniFile.h"
#include "platform/screen/Jpeg.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"

#include "ui_formQuenmoril.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

namespace {

constexpr int kPanelRightGap = 12;
constexpr int kFormWidth = 870;
constexpr int kFormHeight = 640;
// A rule-set cell's comment: the names of all accepting rule sets, separated by CR.
constexpr int kCommentRole = Qt::UserRole + 1;
// The iteration cell keeps the path of the row's own statistics file: its name, not the Counter
// inside it, names the map's files (a renamed or copied record may disagree).
constexpr int kSetFileRole = Qt::UserRole + 2;

// The folder browser: two thirds of the screen, the selected folder's path as its status.
std::optional<std::string> BrowseForFolder(QWidget* parent, const char* title, const std::string& selected,
                                           bool allowNewFolder) {
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogRequest::Kind::Folder;
    request.title = title;
    const QRect screen = platform::ui::ScreenRect();
    request.width = screen.width() - screen.width() / 3;
    request.height = screen.height() - screen.height() / 3;
    request.fileName = selected;
    request.allowNewFolder = allowNewFolder;
    request.statusText = [](const std::string& folder) { return folder; };
    return platform::ui::RunFileDialog(request, parent);
}

// A folder with its trailing separator; an empty setting is the root folder.
std::string FolderPrefix(const std::string& folder) {
    return IncludeTrailingSeparator(folder.empty() ? std::string("/") : folder);
}

// A cell with a comment gets the usual small mark in its top-right corner.
class TCommentMarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.data(kCommentRole).toString().isEmpty()) return;
        const QRect r = option.rect;
        const int size = std::min(6, std::min(r.width(), r.height()) / 2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(220, 0, 0));
        painter->drawPolygon(QPolygon({QPoint(r.right() - size + 1, r.top()), QPoint(r.right() + 1, r.top()),
                                       QPoint(r.right() + 1, r.top() + size)}));
        painter->restore();
    }
};

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The picture is stretched to its page, which the screen holds: more pixels than the screen's
// would never be seen, and a picture decoded no larger costs memory by the screen, not the file.
platform::screen::JpegFit PictureFit(const QWidget& page) {
    const QScreen* screen = page.screen();
    if (!screen) return {};
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    return {std::max(pixels.width(), 1), std::max(pixels.height(), 1)};
}

// Copies a kept save, replacing the destination; a file copied onto itself stays as it is. A
// failure is added to `failed` with its reason.
void CopySave(const std::string& from, const std::string& to, std::vector<std::string>& failed) {
    std::error_code ec;
    if (std::filesystem::equivalent(from, to, ec) && !ec) return;
    if (!platform::fs::CopyFile(from, to, false)) failed.push_back(from + " to " + to + ": " + std::strerror(errno) + ".");
}

// Deletes a file; a file that is gone already counts as deleted. A failure is added to `failed`.
bool DeleteMapFile(const std::string& path, std::vector<std::string>& failed) {
    if (platform::fs::DeleteFile(path) || errno == ENOENT) return true;
    failed.push_back(path + ": " + std::strerror(errno) + ".");
    return false;
}

// One error box for many files: the first few named, so that the box and its button stay on
// the screen, the rest counted.
void ShowFileErrors(const std::string& heading, const std::vector<std::string>& lines, const std::string& closing = "") {
    if (lines.empty()) return;
    constexpr std::size_t kNamed = 10;
    std::string text = heading + "\r";
    for (std::size_t i = 0; i < lines.size() && i < kNamed; ++i) text += "\r" + lines[i];
    if (lines.size() > kNamed) text += "\r\rand " + std::to_string(lines.size() - kNamed) + " more.";
    if (!closing.empty()) text += "\r\r" + closing;
    platform::ui::ShowError(text);
}

} // namespace

TfrmQuenmoril::TfrmQuenmoril(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfrmQuenmoril>()), ImageList1(MakeImageList()) {
    ui->setupUi(this);
    resize(kFormWidth, kFormHeight);
    const QRect screen = platform::ui::ScreenRect();
    move(screen.x() + (screen.width() - kFormWidth) / 2, screen.y() + (screen.height() - kFormHeight) / 2);

    statusText_ = new QLabel(ui->StatusBar1);
    statusText_->setObjectName(QStringLiteral("SimpleText"));
    ui->StatusBar1->addWidget(statusText_, 1);

    AdvPopupMenu1 = new QMenu(this);
    AdvPopupMenu1->setObjectName(QStringLiteral("AdvPopupMenu1"));
    AdvPopupMenu1->addAction(ui->popmenuShowHideColumn1);
    AdvPopupMenu1->addSeparator();
    AdvPopupMenu1->addAction(ui->popmenuRuleFilter1);
    AdvPopupMenu1->addSeparator();
    AdvPopupMenu1->addAction(ui->popmenuSaveMapAs1);
    AdvPopupMenu1->addSeparator();
    AdvPopupMenu1->addAction(ui->popmneuDeleteMap1);

    QTableWidget* grid = ui->AdvStringGridRpt;
    grid->setItemDelegate(new TCommentMarkDelegate(grid));
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->setIconSize(QSize(16, 16));
    ui->PanelSpeedBtn->hide();
    ui->PanelSpeedBtn->setFixedSize(217, 28);
    ui->PanelSpeedBtn->raise();

    // Every handler runs under the default exception handler.
    auto guarded = [this](void (TfrmQuenmoril::*handler)()) {
        return [this, handler] { platform::ui::RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(ui->ViewReport1, &QAction::triggered, this, guarded(&TfrmQuenmoril::ViewReport1Click));
    connect(ui->menuExit1, &QAction::triggered, this, guarded(&TfrmQuenmoril::menuExit1Click));
    connect(ui->popmenuShowHideColumn1, &QAction::triggered, this,
            guarded(&TfrmQuenmoril::popmenuShowHideColumn1Click));
    connect(ui->popmenuRuleFilter1, &QAction::triggered, this, guarded(&TfrmQuenmoril::popmenuRuleFilter1Click));
    connect(ui->popmenuSaveMapAs1, &QAction::triggered, this, guarded(&TfrmQuenmoril::popmenuSaveMapAs1Click));
    connect(ui->popmneuDeleteMap1, &QAction::triggered, this, guarded(&TfrmQuenmoril::popmneuDeleteMap1Click));
    connect(ui->sbPrevEntry, &QToolButton::clicked, this, guarded(&TfrmQuenmoril::sbPrevEntryClick));
    connect(ui->sbNextEntry, &QToolButton::clicked, this, guarded(&TfrmQuenmoril::sbNextEntryClick));
    connect(ui->AdvPageControl1, &QTabWidget::currentChanged, this, guarded(&TfrmQuenmoril::AdvPageControl1Change));
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        platform::ui::RunGuarded([this, column] { AdvStringGridRptClickCell(0, column); });
    });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        platform::ui::RunGuarded([this, row, column] { AdvStringGridRptDblClickCell(row + 1, column); });
    });
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) {
                if (row != previousRow) AdvStringGridRptRowChanging(previousRow + 1, row + 1);
            });
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { AdvPopupMenu1->popup(grid->viewport()->mapToGlobal(at)); });
    connect(ui->ImageStartLoc, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { AdvPopupMenu1->popup(ui->ImageStartLoc->mapToGlobal(at)); });
    // The window sees the keys before its controls (and the picture's double-clicks).
    qApp->installEventFilter(this);

    FormCreate();
}

TfrmQuenmoril::~TfrmQuenmoril() { qApp->removeEventFilter(this); }

void TfrmQuenmoril::UseSelectionDialogs(TfrmColumnSelection& columns, TfrmRuleSelection& ruleSets) {
    frmColumnSelection = &columns;
    frmRuleSelection = &ruleSets;
}

void TfrmQuenmoril::FormCreate() {
    ruleSetNames_.clear();
    currentRow_ = 0;
    platform::ui::RunGuarded([this] {
        LoadViewerSettings();
        LoadMapList(outputDir_);
    });
}

QTableWidget* TfrmQuenmoril::Grid() const { return ui->AdvStringGridRpt; }

int TfrmQuenmoril::DataRowCount() const { return ui->AdvStringGridRpt->rowCount(); }

QString TfrmQuenmoril::Cell(int column, int row) const {
    const QTableWidgetItem* item = row >= 1 ? ui->AdvStringGridRpt->item(row - 1, column) : nullptr;
    return item ? item->text() : QString();
}

QString TfrmQuenmoril::Comment(int row) const {
    const QTableWidgetItem* item = row >= 1 ? ui->AdvStringGridRpt->item(row - 1, kRuleSetColumn) : nullptr;
    return item ? item->data(kCommentRole).toString() : QString();
}

QString TfrmQuenmoril::StatusText() const { return statusText_->text(); }

// ---- settings and the map list

void TfrmQuenmoril::LoadViewerSettings() {
    const platform::IniFile ini(GetAppDir() + "Terravane.INI");
    const std::string output = ini.ReadString(kConfigSection, "OutputDir", "");
    // Looked at only where Save Map As needs it: a folder that cannot be used there must not
    // keep the maps from being listed.
    autoSaveDir_ = ini.ReadString(kConfigSection, "AutoSaveDir", output);
    outputDir_ = SettingPath(output, "OutputDir", "Quenmoril");
}

std::string TfrmQuenmoril::CopyDir() const {
    // Saves are copied next to the game's own saves: the autosave folder's parent. The setting only
    // chooses where the dialog starts: one that names no folder here, for whatever reason, or whose
    // parent is no folder part of it, is taken as missing, and the parent of the output folder as
    // it was resolved stands for it ("maps" lies in the program's folder, not the current one).
    try {
        SettingPath(autoSaveDir_, "AutoSaveDir", "Quenmoril"); // refused by its own value first
        std::string copy = ExtractFilePath(autoSaveDir_);
        if (copy.size() > 1) copy.pop_back();
        if (!copy.empty()) return SettingPath(copy, "AutoSaveDir", "Quenmoril");
    } catch (const std::runtime_error&) {
    }
    std::string parent = ExtractFilePath(outputDir_);
    if (parent.size() > 1) parent.pop_back();
    return parent;
}

void TfrmQuenmoril::SetHeaders() {
    QTableWidget* grid = ui->AdvStringGridRpt;
    grid->setColumnCount(kColumnCount);
    const char* texts[] = {"Rule Set", "Iteration", "Dom Limit"};
    for (int c = 0; c < kFirstStatisticColumn; ++c)
        grid->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(texts[c])));
    grid->horizontalHeaderItem(kDomLimitColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int k = 0; k < kStatisticCount; ++k) {
        auto* header = new QTableWidgetItem(ImageList1[size_t(k)], QString());
        // The pictures are ours; the name tells what each counts.
        header->setToolTip(QString::fromLatin1(kStatisticColumns[size_t(k)].Name));
        grid->setHorizontalHeaderItem(kFirstStatisticColumn + k, header);
    }
}

void TfrmQuenmoril::LoadMapList(const std::string& folder) {
    QTableWidget* grid = ui->AdvStringGridRpt;
    grid->clearSelection();
    grid->setRowCount(0);
    SetHeaders();
    grid->resizeColumnsToContents();
    ruleSetNames_.clear();
    hiddenRuleSets_.clear();

    // Every readable file is listed; the others are named together afterwards.
    std::vector<std::string> unreadable;
    const std::string prefix = FolderPrefix(folder);
    if (auto entries = platform::fs::FindFiles(prefix + "*.set", platform::fs::faAnyFile)) {
        for (const platform::fs::SearchRec& entry : *entries) {
            if ((entry.Attr & ~platform::fs::faAnyFile) != 0 || entry.Name == "." || entry.Name == "..") continue;
            try {
                AddMapRow(ReadMapStatistics(prefix + entry.Name), prefix + entry.Name);
            } catch (const platform::fs::EInOutError& e) {
                unreadable.push_back(e.what());
            }
        }
    }
    SortRuleSetNames();
    grid->resizeColumnsToContents();
    ShowFileErrors("These map statistics files could not be read:", unreadable);
}

void TfrmQuenmoril::AddRuleSetName(const QString& name) { ruleSetNames_ << name; }

void TfrmQuenmoril::SortRuleSetNames() {
    // Sorted once, ignoring case, the first spelling of a name kept: a sorted insert of every
    // name grew with the square of the names, and records hold hundreds of thousands.
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(std::size_t(ruleSetNames_.size()));
    for (qsizetype i = 0; i < ruleSetNames_.size(); ++i) keys.emplace_back(ruleSetNames_[i].toCaseFolded(), i);
    std::sort(keys.begin(), keys.end());
    QStringList sorted;
    sorted.reserve(qsizetype(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (i == 0 || keys[i].first != keys[i - 1].first) sorted << ruleSetNames_[keys[i].second];
    ruleSetNames_ = std::move(sorted);
}

void TfrmQuenmoril::AddMapRow(const TMapStatistics& statistics, const std::string& setFile) {
    QTableWidget* grid = ui->AdvStringGridRpt;
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto put = [&](int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        if (column >= kDomLimitColumn) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(row, column, item);
        return item;
    };

    QStringList names;
    for (const std::string& name : RuleSetNamesOf(statistics)) {
        names << QString::fromUtf8(name.data(), qsizetype(name.size()));
        AddRuleSetName(names.back());
    }
    QTableWidgetItem* ruleSet = put(kRuleSetColumn, names.front());
    if (names.size() > 1) {
        ruleSet->setData(kCommentRole, names.join(QLatin1Char('\r')));
        ruleSet->setToolTip(names.join(QLatin1Char('\n')));
    }
    put(kIterationColumn, QString::fromStdString(FormatIterationNumber(statistics.Counter)))
        ->setData(kSetFileRole, QString::fromStdString(setFile));
    put(kDomLimitColumn, QString::number(statistics.DominationLimit));
    for (int k = 0; k < kStatisticCount; ++k)
        put(kFirstStatisticColumn + k, QString::number(statistics.*kStatisticColumns[size_t(k)].Field));
}

// ---- sorting

int TfrmQuenmoril::AdvStringGridRptCustomCompare(int column, const QString& a, const QString& b) {
    // Blank cells first, whatever the column.
    if (a.isEmpty() != b.isEmpty()) return a.isEmpty() ? -1 : 1;
    int order = 0;
    if (column == kRuleSetColumn) {
        order = a.compare(b, Qt::CaseInsensitive);
    } else {
        // Numbers as numbers ("1226" above "380"); a text that is no number as text.
        const auto x = CellNumber(a.toStdString());
        const auto y = CellNumber(b.toStdString());
        if (x && y) order = *x < *y ? -1 : *x > *y ? 1 : 0;
        else if (x || y) order = x ? -1 : 1;
        else order = a.compare(b);
    }
    // Largest first.
    return order > 0 ? -1 : order < 0 ? 1 : 0;
}

void TfrmQuenmoril::AdvStringGridRptClickCell(int row, int column) {
    if (row != 0 || column < 0 || column >= kColumnCount) return;
    SortByColumn(column);
}

void TfrmQuenmoril::SortByColumn(int column) {
    QTableWidget* grid = ui->AdvStringGridRpt;
    struct Row {
        int from;
        std::vector<QTableWidgetItem*> items;
    };
    std::vector<Row> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        Row row{r + 1, {}};
        for (int c = 0; c < kColumnCount; ++c) row.items.push_back(grid->takeItem(r, c));
        rows.push_back(std::move(row));
    }
    auto text = [](const Row& row, int c) { return row.items[size_t(c)] ? row.items[size_t(c)]->text() : QString(); };
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        int order = AdvStringGridRptCustomCompare(column, text(a, column), text(b, column));
        if (order == 0 && column != kIterationColumn)
            order = AdvStringGridRptCustomCompare(kIterationColumn, text(a, kIterationColumn), text(b, kIterationColumn));
        return order < 0;
    });
    int current = 0;
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < kColumnCount; ++c) grid->setItem(r, c, rows[size_t(r)].items[size_t(c)]);
        if (rows[size_t(r)].from == currentRow_) current = r + 1;
    }
    ApplyRuleFilter();
    // The current map stays current where it went, but the list shows its top: the largest
    // values, which the click asked for.
    SelectRow(current);
    grid->scrollToTop();
}

// ---- rows, status and selection

void TfrmQuenmoril::AdvStringGridRptRowChanging(int, int newRow) {
    currentRow_ = newRow;
    ShowRowStatus(newRow);
}

void TfrmQuenmoril::ShowRowStatus(int row) {
    QString text;
    if (row > 0)
        text = QStringLiteral("Iteration Id: ") + Cell(kIterationColumn, row) + QStringLiteral(", Domination Limit: ") +
               Cell(kDomLimitColumn, row) + QStringLiteral(", River: ") + Cell(kRiverColumn, row) +
               QStringLiteral(", Fresh Water: ") + Cell(kLakeColumn, row);
    statusText_->setText(text);
    statusText_->repaint();
}

bool TfrmQuenmoril::RowVisible(int row) const {
    return row >= 1 && row <= DataRowCount() && !ui->AdvStringGridRpt->isRowHidden(row - 1);
}

int TfrmQuenmoril::VisibleRowNear(int row) const {
    for (int r = std::max(row, 1); r <= DataRowCount(); ++r)
        if (RowVisible(r)) return r;
    for (int r = std::min(row, DataRowCount()); r >= 1; --r)
        if (RowVisible(r)) return r;
    return 0;
}

void TfrmQuenmoril::SelectRow(int row) {
    QTableWidget* grid = ui->AdvStringGridRpt;
    grid->clearSelection();
    if (row <= 0) {
        grid->setCurrentIndex(QModelIndex());
        currentRow_ = 0;
        ShowRowStatus(0);
        return;
    }
    grid->setCurrentCell(row - 1, kRuleSetColumn);
    grid->selectRow(row - 1);
    currentRow_ = row;
}

std::vector<int> TfrmQuenmoril::SelectedRows() const {
    std::set<int> rows;
    for (const QModelIndex& index : ui->AdvStringGridRpt->selectionModel()->selectedIndexes())
        if (RowVisible(index.row() + 1)) rows.insert(index.row() + 1);
    return {rows.begin(), rows.end()};
}

// ---- the output folder

void TfrmQuenmoril::ViewReport1Click() {
    auto chosen = BrowseForFolder(this, "Select Terravane output folder", outputDir_, false);
    if (!chosen) return;
    // Rebuilt from the new folder's names on its next use.
    if (frmRuleSelection) frmRuleSelection->Clear();
    outputDir_ = *chosen;
    LoadMapList(outputDir_);
}

void TfrmQuenmoril::menuExit1Click() { close(); }

// ---- the screenshot page

void TfrmQuenmoril::ShowPage(QWidget* page) {
    // Switched from code: not a change by the user.
    const QSignalBlocker blocker(ui->AdvPageControl1);
    ui->AdvPageControl1->setCurrentWidget(page);
}

std::string TfrmQuenmoril::MapFile(int row, const char* extension) const {
    const QTableWidgetItem* item = row >= 1 ? ui->AdvStringGridRpt->item(row - 1, kIterationColumn) : nullptr;
    const std::string setFile = item ? item->data(kSetFileRole).toString().toStdString() : std::string();
    // The listing matched "*.set" ignoring case: the record's own name stays as it is; its save and
    // picture are its own in any case, never those of another record beside it (under Wine
    // "00000042.SET" and "00000042.set" name one file).
    if (setFile.empty() || std::string_view(extension) == ".set") return setFile;
    return MapFileBeside(setFile, extension);
}

void TfrmQuenmoril::ShowScreenShot() {
    ShowPage(ui->TabSheet2);
    if (currentRow_ <= 0 && DataRowCount() > 0) SelectRow(VisibleRowNear(1));
    // A map without its picture, or no map, shows none rather than the previous map's.
    ui->ImageStartLoc->clear();
    if (currentRow_ > 0) {
        SelectRow(currentRow_);
        const std::string picture = MapFile(currentRow_, ".jpg");
        if (platform::fs::FileExists(picture)) {
            const platform::screen::Image image = platform::screen::LoadJpeg(picture, PictureFit(*ui->ImageStartLoc));
            const QImage view(image.rgb.data(), image.width, image.height, image.width * 3, QImage::Format_RGB888);
            ui->ImageStartLoc->setPixmap(QPixmap::fromImage(view));
        }
    }
    ShowRowStatus(currentRow_);
}

void TfrmQuenmoril::AdvStringGridRptDblClickCell(int row, int) {
    currentRow_ = row;
    ShowScreenShot();
    ui->PanelSpeedBtn->show();
}

void TfrmQuenmoril::AdvPageControl1Change() {
    if (ui->AdvPageControl1->currentWidget() == ui->TabSheet2) {
        ui->PanelSpeedBtn->show();
        ShowScreenShot();
    } else {
        ui->PanelSpeedBtn->hide();
    }
}

void TfrmQuenmoril::ImageStartLocDblClick() {
    ShowPage(ui->TabSheet1);
    ui->PanelSpeedBtn->hide();
}

void TfrmQuenmoril::StepToVisibleRow(int step, const char* atTheEnd) {
    int row = currentRow_ + step;
    while (row >= 1 && row <= DataRowCount() && !RowVisible(row)) row += step;
    if (!RowVisible(row)) {
        platform::ui::ShowInformation(atTheEnd);
        return;
    }
    currentRow_ = row;
    ShowScreenShot();
}

void TfrmQuenmoril::sbPrevEntryClick() { StepToVisibleRow(-1, "You have reached the first entry!"); }

void TfrmQuenmoril::sbNextEntryClick() { StepToVisibleRow(1, "You have reached the last entry!"); }

bool TfrmQuenmoril::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (ui->AdvPageControl1->currentWidget() != ui->TabSheet2) return false;
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (key == Qt::Key_Up || (keypad && key == Qt::Key_8)) {
        sbPrevEntryClick();
        return true;
    }
    if (key == Qt::Key_Down || (keypad && key == Qt::Key_2)) {
        sbNextEntryClick();
        return true;
    }
    return false;
}

bool TfrmQuenmoril::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool used = false;
        platform::ui::RunGuarded([&] { used = FormKeyDown(key->key(), key->modifiers()); });
        return used;
    }
    if (watched == ui->ImageStartLoc && event->type() == QEvent::MouseButtonDblClick) {
        platform::ui::RunGuarded([this] { ImageStartLocDblClick(); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmQuenmoril::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmQuenmoril::FormResize() {
    QWidget* panel = ui->PanelSpeedBtn;
    panel->move(ui->ClientArea->width() - panel->width() - kPanelRightGap, panel->y());
}

// ---- the column and rule-set filters

void TfrmQuenmoril::popmenuShowHideColumn1Click() {
    if (!frmColumnSelection) return;
    if (frmColumnSelection->Empty())
        for (int k = 0; k < kStatisticCount; ++k)
            frmColumnSelection->AddItem(QString::fromLatin1(kStatisticColumns[size_t(k)].Name), ImageList1[size_t(k)]);
    frmColumnSelection->exec();
    QTableWidget* grid = ui->AdvStringGridRpt;
    grid->setUpdatesEnabled(false);
    for (int c = 0; c < kColumnCount; ++c) grid->showColumn(c);
    for (int k = 0; k < frmColumnSelection->Count(); ++k)
        if (!frmColumnSelection->Checked(k)) grid->hideColumn(kFirstStatisticColumn + k);
    grid->setUpdatesEnabled(true);
}

void TfrmQuenmoril::popmenuRuleFilter1Click() {
    if (!frmRuleSelection) return;
    if (frmRuleSelection->Empty())
        for (const QString& name : ruleSetNames_) frmRuleSelection->AddItem(name, ImageList1[kRuleSetPicture]);
    frmRuleSelection->exec();

    QTableWidget* grid = ui->AdvStringGridRpt;
    grid->setUpdatesEnabled(false);
    // The first ticked item of each name, ignoring case: a row's names are looked up, instead of
    // the dialog's items being searched for every row.
    QHash<QString, int> ticked;
    ticked.reserve(frmRuleSelection->Count());
    hiddenRuleSets_.clear();
    for (int k = 0; k < frmRuleSelection->Count(); ++k) {
        const QString name = frmRuleSelection->Caption(k).toCaseFolded();
        if (!frmRuleSelection->Checked(k)) hiddenRuleSets_.insert(name);
        else if (!ticked.contains(name)) ticked.insert(name, k);
    }
    // A map of several rule sets shows the first one still ticked, in the dialog's order.
    for (int r = 1; r <= DataRowCount(); ++r) {
        const QString comment = Comment(r);
        if (comment.isEmpty()) continue;
        int first = -1;
        for (const QString& name : comment.split(QLatin1Char('\r'))) {
            const auto at = ticked.constFind(name.toCaseFolded());
            if (at != ticked.cend() && (first < 0 || *at < first)) first = *at;
        }
        if (first >= 0) grid->item(r - 1, kRuleSetColumn)->setText(frmRuleSelection->Caption(first));
    }
    ApplyRuleFilter();
    grid->resizeColumnsToContents();
    grid->setUpdatesEnabled(true);
}

void TfrmQuenmoril::ApplyRuleFilter() {
    QTableWidget* grid = ui->AdvStringGridRpt;
    for (int r = 1; r <= DataRowCount(); ++r)
        grid->setRowHidden(r - 1, hiddenRuleSets_.contains(Cell(kRuleSetColumn, r).toCaseFolded()));
    // A hidden map is never the one the commands act on.
    if (currentRow_ > 0 && !RowVisible(currentRow_)) SelectRow(0);
}

// ---- copying and deleting

void TfrmQuenmoril::popmenuSaveMapAs1Click() {
    const std::vector<int> rows = SelectedRows();
    std::vector<std::string> failed;
    // A map without its save is named, never passed over in silence.
    auto noSave = [&](int row, const std::string& save) {
        failed.push_back("Map " + Cell(kIterationColumn, row).toStdString() + " has no save: " + save +
                         " is not there.");
    };
    if (rows.size() < 2) {
        if (currentRow_ <= 0) return;
        const std::string save = MapFile(currentRow_, ".sav");
        if (!platform::fs::FileExists(save)) {
            noSave(currentRow_, save);
            ShowFileErrors("These saves could not be copied:", failed);
            return;
        }
        platform::ui::FileDialogRequest request;
        request.kind = platform::ui::FileDialogRequest::Kind::Save;
        request.title = "Copy Save Game To...";
        request.filter = "Civ3 Save Game (*.sav)|*.sav";
        request.initialDir = CopyDir();
        request.fileName = FileName(save);
        if (auto chosen = platform::ui::RunFileDialog(request, this)) CopySave(save, *chosen, failed);
    } else {
        auto chosen = BrowseForFolder(this, "Select a save game folder", CopyDir(), true);
        if (!chosen) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct RestoreCursor {
            ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restore;
        for (int row : rows) {
            const std::string save = MapFile(row, ".sav");
            if (platform::fs::FileExists(save)) CopySave(save, IncludeTrailingSeparator(*chosen) + FileName(save), failed);
            else noSave(row, save);
        }
    }
    // CopyFile leaves nothing of a failed copy: a file it was to replace is as it was.
    ShowFileErrors("These saves could not be copied:", failed, "Nothing was written in their place.");
}

bool TfrmQuenmoril::DeleteMapFiles(int row, std::vector<std::string>& failed) const {
    // The record goes last, and only once the save and the picture are gone: a map with a file
    // left stays listed, where the user sees it and can try again.
    bool rest = true;
    for (const char* extension : {".sav", ".jpg"}) rest = DeleteMapFile(MapFile(row, extension), failed) && rest;
    return rest && DeleteMapFile(MapFile(row, ".set"), failed);
}

void TfrmQuenmoril::popmneuDeleteMap1Click() {
    const std::vector<int> rows = SelectedRows();
    QTableWidget* grid = ui->AdvStringGridRpt;
    int current = currentRow_;
    std::vector<int> deleting = rows;
    if (rows.size() < 2) {
        if (currentRow_ <= 0) return;
        std::string text = "Do you wish to delete the following files?\r\r";
        for (const char* extension : {".sav", ".jpg", ".set"}) text += FileName(MapFile(currentRow_, extension)) + "\r";
        if (!platform::ui::AskConfirmation(text)) return;
        deleting = {currentRow_};
    } else {
        if (!platform::ui::AskConfirmation("You have selected " + std::to_string(rows.size()) +
                                           " maps to be deleted!  Are you sure you want to delete them forever?"))
            return;
    }
    std::vector<std::string> failed;
    std::vector<int> deleted;
    for (int row : deleting)
        if (DeleteMapFiles(row, failed)) deleted.push_back(row);
    grid->clearSelection();
    // Exactly the rows of the maps that went; from the last, so the numbers hold.
    for (auto row = deleted.rbegin(); row != deleted.rend(); ++row) grid->removeRow(*row - 1);
    // The current row stays where it was, or becomes the last row.
    SelectRow(VisibleRowNear(std::min(current, DataRowCount())));
    // The picture shown is the current map's, never the deleted one's.
    if (ui->AdvPageControl1->currentWidget() == ui->TabSheet2) ShowScreenShot();
    ShowFileErrors("These files could not be deleted:", failed, "Their maps stay in the list.");
}
