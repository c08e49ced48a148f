#include "platform/db/Fields.h"

#include "platform/db/DataSet.h"
#include "platform/db/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform::db {

namespace {
// Maps A-Z to a-z by offset and leaves every other byte as it is, non-ASCII bytes included.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
} // namespace

bool SameText(const std::string& a, const std::string& b)
{
    // Sizes are compared first, so std::equal never reads past the end of b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

std::string LowerCaseName(const std::string& name)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), FoldAscii);
    return lower;
}

std::string FieldTypeName(TFieldType type)
{
    static const char* const names[] = {"Unknown", "String", "SmallInt", "Integer", "Word", "Boolean",
                                        "Float", "Currency", "BCD", "Date", "Time", "DateTime",
                                        "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
                                        "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor"};
    // The array is indexed by the enum ordinal, so its order must follow TFieldType: ftDate (9)
    // gives "Date". A negative or too large value falls back to "Unknown".
    if (type >= 0 && type < static_cast<int>(std::size(names))) return names[type];
    return "Unknown";
}

bool IsBlobType(TFieldType type)
{
    switch (type) {
    // Only these types count as blobs. ftBytes and ftVarBytes are not blobs and go through
    // GetData.
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary:
        return true;
    default:
        return false;
    }
}

// ---- definitions

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required)
{
    // The name is registered before the definition is pushed. On a duplicate (ignoring case)
    // emplace fails and the throw comes before items_ changes, so map and vector stay in step. The
    // stored index is Count() before the push, which is the new element's position.
    if (!positions_.emplace(LowerCaseName(name), Count()).second) DatabaseErrorFmt("Duplicate field name '%s'", name);
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    // FieldNo is 1-based: the first definition gets 1, while its index in positions_ is 0.
    def.FieldNo = Count() + 1;
    items_.push_back(def);
    return items_.back();
}

int TFieldDefs::IndexOf(const std::string& name) const
{
    // The name is looked up in lower case, so "NAME" and "name" give the same index.
    auto it = positions_.find(LowerCaseName(name));
    return it == positions_.end() ? -1 : it->second;
}

const TFieldDef& TFieldDefs::Find(const std::string& name) const
{
    int i = IndexOf(name);
    if (i < 0) DatabaseErrorFmt("Field '%s' not found", name);
    return items_[static_cast<std::size_t>(i)];
}

// ---- TField

TField::TField(TFieldType type, int size) : dataType_(type), size_(size) {}

// The base field has no native value. Validate's read path copies DataSize bytes, so 0 copies
// nothing.
int TField::DataSize() const { return 0; }

// Linear scan of the owning data set's field list; -1 when the field is attached to no data set.
int TField::Index() const { return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1; }

void TField::AccessError(const char* typeName) const
{
    throw EDatabaseError("Cannot access field '" + DisplayName() + "' as type " + typeName);
}

bool TField::GetData(void* buffer)
{
    if (!dataSet_) DatabaseErrorFmt("Field '%s' has no dataset", DisplayName());
    // While OnValidate runs, reads come from the buffer about to be stored instead of the data
    // set. A null pending buffer reads as null (false). The caller's buffer must hold DataSize
    // bytes.
    if (validating_) {
        if (!validateBuffer_) return false;
        if (buffer) std::memcpy(buffer, validateBuffer_, static_cast<std::size_t>(DataSize()));
        return true;
    }
    // Otherwise the data set picks the record buffer by its state, and its result says whether the
    // value is non-null.
    return dataSet_->GetFieldData(this, buffer);
}

void TField::SetData(const void* buffer)
{
    if (!dataSet_) DatabaseErrorFmt("Field '%s' has no dataset", DisplayName());
    TDataSetState state = dataSet_->State();
    // ReadOnly is enforced only in edit and insert states. In any other state the write reaches
    // the data set without this check.
    if (ReadOnly && (state == dsEdit || state == dsInsert)) DatabaseErrorFmt("Field '%s' cannot be modified", DisplayName());
    dataSet_->SetFieldData(this, buffer);
}

void TField::Validate(const void* buffer)
{
    // Without a handler nothing is set, so GetData keeps reading from the data set.
    if (!OnValidate) return;
    // The guard's destructor clears the flag and buffer even when OnValidate throws to refuse the
    // value, so later GetData calls go back to the data set.
    struct Reset {
        TField& f;
        ~Reset() { f.validating_ = false, f.validateBuffer_ = nullptr; }
    } reset{*this};
    validating_ = true;
    validateBuffer_ = buffer;
    OnValidate(*this);
}

void TField::Change()
{
    if (OnChange) OnChange(*this);
}

Variant TField::OldValue()
{
    if (!dataSet_) DatabaseErrorFmt("Field '%s' has no dataset", DisplayName());
    // TempState holds dsOldValue only while this object lives, so the ordinary AsVariant path
    // reads through GetData under that state.
    TDataSet::TempState state(*dataSet_, dsOldValue);
    return AsVariant();
}

Variant TField::NewValue()
{
    if (!dataSet_) DatabaseErrorFmt("Field '%s' has no dataset", DisplayName());
    TDataSet::TempState state(*dataSet_, dsNewValue);
    return AsVariant();
}

// A null buffer only asks whether a value exists; GetData's result is the non-null flag.
bool TField::IsNull() { return !GetData(nullptr); }
// AccessError is [[noreturn]], so these base accessors need no return statement. Each raises
// "Cannot access field ... as type ...".
std::string TField::AsString() { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
std::int32_t TField::AsInteger() { AccessError("Integer"); }
void TField::SetAsInteger(std::int32_t) { AccessError("Integer"); }
double TField::AsFloat() { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
bool TField::AsBoolean() { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::AsDateTime() { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
// Currency is routed through AsFloat, so any field with a float accessor also yields currency. On
// the base class it raises as type Float.
TCurrency TField::AsCurrency() { return TCurrency::FromDouble(AsFloat()); }
void TField::SetAsCurrency(TCurrency value) { SetAsFloat(value.ToDouble()); }

Variant TField::AsVariant()
{
    // The base variant is the string form; classes with a native variant kind override this.
    if (IsNull()) return Variant();
    return Variant(AsString());
}

void TField::SetAsVariant(const Variant& value)
{
    // Each variant kind goes to the matching typed setter, so the field's own conversion rules and
    // range checks apply.
    if (value.IsNull()) {
        Clear();
    } else if (value.IsBool()) {
        SetAsBoolean(value.AsBool());
    } else if (value.IsInteger()) {
        std::int64_t v = value.AsInt64();
        // Integers outside int32 go to SetAsFloat. A float field then keeps 5000000000 intact,
        // while an integer field's SetAsFloat rejects it with its own message.
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
            SetAsInteger(static_cast<std::int32_t>(v));
        else
            SetAsFloat(static_cast<double>(v));
    } else if (value.IsFloat()) {
        SetAsFloat(value.AsDouble());
    } else {
        SetAsString(value.AsString());
    }
}

// ---- strings

std::string TStringField::AsString()
{
    auto buf = Scratch();
    // Scratch gives DataSize()+1 zeroed bytes, so a terminator follows even a value that fills all
    // Size+1 bytes.
    if (!GetData(buf.data())) return std::string();
    const char* text = reinterpret_cast<const char*>(buf.data());
    // strnlen stops at the first NUL within DataSize bytes: for Size 20, at most 21 bytes are
    // scanned.
    return std::string(text, strnlen(text, static_cast<std::size_t>(DataSize())));
}

void TStringField::SetAsString(const std::string& value)
{
    // The zero-filled buffer pads short text with NULs. The copy is limited to Size, so the last
    // byte stays a terminator: with Size 5, "abcdefg" is stored as "abcde\0".
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(DataSize()), 0);
    std::memcpy(buf.data(), value.data(), std::min(value.size(), static_cast<std::size_t>(std::max(Size(), 0))));
    SetData(buf.data());
}

Variant TStringField::AsVariant()
{
    if (IsNull()) return Variant();
    return Variant(AsString());
}

// ---- integers

std::int32_t TIntegerField::AsInteger()
{
    auto buf = Scratch();
    // A null value reads as 0; only IsNull tells it from a stored zero.
    if (!GetData(buf.data())) return 0;
    switch (DataType()) {
    // ftSmallint and ftWord hold 2 bytes, read signed and unsigned. Every other type here reads 4
    // bytes.
    case ftSmallint: { std::int16_t v; std::memcpy(&v, buf.data(), 2); return v; }
    case ftWord: { std::uint16_t v; std::memcpy(&v, buf.data(), 2); return v; }
    default: { std::int32_t v; std::memcpy(&v, buf.data(), 4); return v; }
    }
}

void TIntegerField::RangeCheck(std::int64_t value, std::int64_t low, std::int64_t high)
{
    // When both limits are 0 there is no extra limit. Once either is non-zero both apply and only
    // narrow the type's range: for ftSmallint, MaxValue 100 with MinValue left at 0 gives 0 to
    // 100.
    if (MinValue != 0 || MaxValue != 0) {
        low = std::max<std::int64_t>(low, MinValue);
        high = std::min<std::int64_t>(high, MaxValue);
    }
    if (value < low || value > high)
        throw EDatabaseError(std::to_string(value) + " is not a valid value for field '" + DisplayName() +
                             "'. The allowed range is " + std::to_string(low) + " to " + std::to_string(high));
}

void TIntegerField::SetAsInteger(std::int32_t value)
{
    std::uint8_t buf[4] = {};
    switch (DataType()) {
    case ftSmallint: {
        // The check comes before the narrowing cast, which would otherwise wrap 40000 to -25536.
        RangeCheck(value, -32768, 32767);
        auto v = static_cast<std::int16_t>(value);
        std::memcpy(buf, &v, 2);
        break;
    }
    case ftWord: {
        RangeCheck(value, 0, 65535);
        auto v = static_cast<std::uint16_t>(value);
        std::memcpy(buf, &v, 2);
        break;
    }
    default:
        // For 32-bit types only MinValue and MaxValue can reject, since the type range covers
        // every int32.
        RangeCheck(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        std::memcpy(buf, &value, 4);
        break;
    }
    SetData(buf);
}

void TIntegerField::SetAsFloat(double value)
{
    // nearbyint follows the current rounding mode, by default ties to even (2.5 gives 2). The
    // negated comparison also rejects NaN.
    double r = std::nearbyint(value);
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
        throw EDatabaseError(FloatToStr(value) + " is not a valid value for field '" + DisplayName() + "'");
    SetAsInteger(static_cast<std::int32_t>(r));
}

std::string TIntegerField::AsString()
{
    if (IsNull()) return std::string();
    return std::to_string(AsInteger());
}

void TIntegerField::SetAsString(const std::string& value)
{
    // Empty text clears the field to null.
    if (value.empty()) {
        Clear();
        return;
    }
    // The text is parsed as 64-bit, so 3000000000 gets RangeCheck's range message instead of a
    // conversion error.
    auto v = TryStrToInt64(value);
    if (!v) throw EConvertError("'" + value + "' is not a valid integer value");
    RangeCheck(*v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    SetAsInteger(static_cast<std::int32_t>(*v));
}

Variant TIntegerField::AsVariant()
{
    if (IsNull()) return Variant();
    return Variant(AsInteger());
}

// ---- Boolean

bool TBooleanField::AsBoolean()
{
    std::int16_t v = 0;
    // A null value reads as false.
    if (!GetData(&v)) return false;
    return v != 0;
}

void TBooleanField::SetAsBoolean(bool value)
{
    // True is stored as -1 (all bits set), but any non-zero stored value reads as true.
    std::int16_t v = value ? -1 : 0;
    SetData(&v);
}

std::string TBooleanField::AsString()
{
    if (IsNull()) return std::string();
    return AsBoolean() ? "True" : "False";
}

void TBooleanField::SetAsString(const std::string& value)
{
    if (value.empty()) Clear();
    else SetAsBoolean(StrToBool(value));
}

Variant TBooleanField::AsVariant()
{
    if (IsNull()) return Variant();
    return Variant(AsBoolean());
}

// ---- floats

double TFloatField::AsFloat()
{
    double v = 0;
    if (!GetData(&v)) return 0;
    return v;
}

void TFloatField::SetAsFloat(double value) { SetData(&value); }

std::string TFloatField::AsString()
{
    if (IsNull()) return std::string();
    return FloatToStr(AsFloat());
}

void TFloatField::SetAsString(const std::string& value)
{
    if (value.empty()) Clear();
    else SetAsFloat(StrToFloat(value));
}

std::int32_t TFloatField::AsInteger()
{
    double r = std::nearbyint(AsFloat());
    // Rounds like TIntegerField::SetAsFloat. NaN and values outside int32 raise EConvertError.
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
        throw EConvertError(FloatToStr(r) + " is not a valid integer value");
    return static_cast<std::int32_t>(r);
}

Variant TFloatField::AsVariant()
{
    if (IsNull()) return Variant();
    return Variant(AsFloat());
}

// ---- BCD

TCurrency TBCDField::AsCurrency()
{
    TBcd v;
    if (!GetData(&v)) return TCurrency{};
    return BcdToCurr(v);
}

void TBCDField::SetAsCurrency(TCurrency value)
{
    TBcd v = CurrToBcd(value);
    SetData(&v);
}

std::string TBCDField::AsString()
{
    if (IsNull()) return std::string();
    return AsCurrency().ToString();
}

void TBCDField::SetAsString(const std::string& value)
{
    if (value.empty()) Clear();
    else SetAsCurrency(StrToCurr(value));
}

std::int32_t TBCDField::AsInteger()
{
    // scaled holds the value times 10000, and the division truncates toward zero: 12.3456 gives 12
    // and -1.5 gives -1, unlike TFloatField's rounding.
    std::int64_t whole = AsCurrency().scaled / 10000;
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
        throw EConvertError(std::to_string(whole) + " is not a valid integer value");
    return static_cast<std::int32_t>(whole);
}

Variant TBCDField::AsVariant()
{
    if (IsNull()) return Variant();
    // The variant carries a double, so digits beyond a double's precision are lost.
    return Variant(AsFloat());
}

// ---- dates and times

TDateTime TDateTimeField::AsDateTime()
{
    std::uint8_t buf[8] = {};
    // A null value reads as TDateTime 0.
    if (!GetData(buf)) return 0;
    switch (DataType()) {
    case ftDate: {
        TTimeStamp ts;
        std::memcpy(&ts.Date, buf, 4);
        return TimeStampToDateTime(ts);
    }
    case ftTime: {
        TTimeStamp ts;
        std::memcpy(&ts.Time, buf, 4);
        // A time field stores no day, so the day is set to kDateDelta before conversion.
        ts.Date = kDateDelta;
        return TimeStampToDateTime(ts);
    }
    default: {
        double msecs;
        std::memcpy(&msecs, buf, 8);
        return TimeStampToDateTime(MSecsToTimeStamp(msecs));
    }
    }
}

void TDateTimeField::SetAsDateTime(TDateTime value)
{
    std::uint8_t buf[8] = {};
    TTimeStamp ts = DateTimeToTimeStamp(value);
    switch (DataType()) {
    case ftDate:
        // A day number of 0 or below is rejected for date and date-time. Time fields keep only the
        // millisecond part and drop the day.
        if (ts.Date <= 0) throw EConvertError("'" + FloatToStr(value) + "' is not a valid date");
        std::memcpy(buf, &ts.Date, 4);
        break;
    case ftTime:
        std::memcpy(buf, &ts.Time, 4);
        break;
    default: {
        if (ts.Date <= 0) throw EConvertError("'" + FloatToStr(value) + "' is not a valid date");
        double msecs = TimeStampToMSecs(ts);
        std::memcpy(buf, &msecs, 8);
        break;
    }
    }
    SetData(buf);
}

std::string TDateTimeField::AsString()
{
    if (IsNull()) return std::string();
    TDateTime v = AsDateTime();
    switch (DataType()) {
    case ftDate: return DateToStr(v);
    case ftTime: return TimeToStr(v);
    default: return DateTimeToStr(v);
    }
}

void TDateTimeField::SetAsString(const std::string& value)
{
    if (value.empty()) {
        Clear();
        return;
    }
    switch (DataType()) {
    case ftDate: SetAsDateTime(StrToDate(value)); break;
    case ftTime: SetAsDateTime(StrToTime(value)); break;
    default: SetAsDateTime(StrToDateTime(value)); break;
    }
}

Variant TDateTimeField::AsVariant()
{
    if (IsNull()) return Variant();
    return Variant(AsDateTime());
}

// ---- bytes

std::string TBytesField::AsString()
{
    auto buf = Scratch();
    if (!GetData(buf.data())) return std::string();
    // For ftVarBytes the first 2 bytes hold the length, capped at Size: with Size 16, a stored
    // length of 40 gives 16 bytes.
    if (DataType() == ftVarBytes) {
        std::uint16_t length;
        std::memcpy(&length, buf.data(), 2);
        length = static_cast<std::uint16_t>(std::min<int>(length, std::max(Size(), 0)));
        return std::string(reinterpret_cast<const char*>(buf.data()) + 2, length);
    }
    // Fixed bytes always return Size bytes, trailing zeros included.
    return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(std::max(Size(), 0)));
}

void TBytesField::SetAsString(const std::string& value)
{
    // One spare byte beyond DataSize. Input longer than Size is cut to Size bytes; shorter
    // fixed-byte input is zero-padded.
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(DataSize()) + 1, 0);
    std::size_t n = std::min(value.size(), static_cast<std::size_t>(std::max(Size(), 0)));
    if (DataType() == ftVarBytes) {
        auto length = static_cast<std::uint16_t>(n);
        std::memcpy(buf.data(), &length, 2);
        std::memcpy(buf.data() + 2, value.data(), n);
    } else {
        std::memcpy(buf.data(), value.data(), n);
    }
    SetData(buf.data());
}

Variant TBytesField::AsVariant()
{
    if (IsNull()) return Variant();
    return Variant(AsString());
}

// ---- blobs

std::int64_t TBlobField::BlobSize()
{
    if (!DataSet()) DatabaseErrorFmt("Field '%s' has no dataset", DisplayName());
    // The size comes from opening a read stream; no stream counts as size 0.
    auto stream = DataSet()->CreateBlobStream(this, bmRead);
    return stream ? stream->Size() : 0;
}

// A blob of zero bytes counts as null, so empty and null are the same. Clear writes the empty
// string.
bool TBlobField::IsNull() { return BlobSize() == 0; }

std::string TBlobField::AsString()
{
    if (!DataSet()) DatabaseErrorFmt("Field '%s' has no dataset", DisplayName());
    auto stream = DataSet()->CreateBlobStream(this, bmRead);
    if (!stream) return std::string();
    // The string is sized to the stream, then cut to what Read returned. A short read therefore
    // gives a shorter string without trailing NULs, and a negative count gives an empty one.
    std::string text(static_cast<std::size_t>(stream->Size()), '\0');
    std::int64_t n = stream->Read(text.data(), static_cast<std::int64_t>(text.size()));
    text.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    return text;
}

void TBlobField::SetAsString(const std::string& value)
{
    if (!DataSet()) DatabaseErrorFmt("Field '%s' has no dataset", DisplayName());
    auto stream = DataSet()->CreateBlobStream(this, bmWrite);
    // Without a stream the value is dropped and nothing is raised.
    if (stream) stream->WriteBuffer(value.data(), static_cast<std::int64_t>(value.size()));
}

Variant TBlobField::AsVariant()
{
    std::string text = AsString();
    // Empty text maps to null, matching IsNull.
    if (text.empty()) return Variant();
    return Variant(std::move(text));
}

void TBlobField::LoadFromStream(TStream& stream)
{
    // Takes the bytes from the stream's current position to its end. A stream already at its end
    // gives an empty, and so null, blob.
    std::string text(static_cast<std::size_t>(stream.Size() - stream.Position()), '\0');
    stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    SetAsString(text);
}

void TBlobField::SaveToStream(TStream& stream)
{
    std::string text = AsString();
    stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// ---- field list

TField* TFields::FindField(const std::string& name) const
{
    // Linear scan with SameText, unlike TFieldDefs' hashed lookup. The first match wins when two
    // fields share a name.
    for (const auto& f : items_)
        if (SameText(f->FieldName(), name)) return f.get();
    return nullptr;
}

TField* TFields::FieldByName(const std::string& name) const
{
    TField* f = FindField(name);
    if (!f) DatabaseErrorFmt("Field '%s' not found", name);
    return f;
}

TField* TFields::Add(std::unique_ptr<TField> field)
{
    // The list takes ownership; the returned pointer stays valid until Remove or Clear destroys
    // the field.
    items_.push_back(std::move(field));
    return items_.back().get();
}

void TFields::Remove(TField* field)
{
    auto it = std::find_if(items_.begin(), items_.end(), [field](const auto& f) { return f.get() == field; });
    // Erasing destroys the field. A pointer not in the list is ignored.
    if (it != items_.end()) items_.erase(it);
}

int TFields::IndexOf(const TField* field) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == field) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<TField> CreateDefaultField(TFieldType type)
{
    switch (type) {
    // Each constructor sets its type and a default size: 20 characters for TStringField, 16 bytes
    // for TBytesField, 4 for TBCDField.
    case ftString: return std::make_unique<TStringField>();
    case ftSmallint: return std::make_unique<TSmallintField>();
    case ftInteger: return std::make_unique<TIntegerField>();
    case ftWord: return std::make_unique<TWordField>();
    case ftAutoInc: return std::make_unique<TAutoIncField>();
    case ftBoolean: return std::make_unique<TBooleanField>();
    case ftFloat: return std::make_unique<TFloatField>();
    case ftCurrency: return std::make_unique<TCurrencyField>();
    case ftBCD: return std::make_unique<TBCDField>();
    case ftDate: return std::make_unique<TDateField>();
    case ftTime: return std::make_unique<TTimeField>();
    case ftDateTime: return std::make_unique<TDateTimeField>();
    case ftBytes: return std::make_unique<TBytesField>();
    case ftVarBytes: return std::make_unique<TVarBytesField>();
    case ftMemo: return std::make_unique<TMemoField>();
    // ftFmtMemo and the binary blob types share TBlobField, which keeps the requested type.
    case ftFmtMemo: return std::make_unique<TBlobField>(ftFmtMemo);
    case ftGraphic: return std::make_unique<TGraphicField>();
    case ftBlob: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: return std::make_unique<TBlobField>(type);
    // Null for ftUnknown, ftCursor and any other value, so callers must check the result.
    default: return nullptr;
    }
}

} // namespace platform::db
