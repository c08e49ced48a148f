#pragma once
// Field definitions and field objects of the data-set framework. A field object reads and
// writes its value in the field type's native representation through its data set, which
// decides in which record buffer the value lives.

#include "platform/db/Values.h"
#include "platform/db/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::db {

class TDataSet;
class TStream;

// Ordinals are those the rule-set file stores.
enum TFieldType : int {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFmtMemo = 18,
    ftParadoxOle = 19,
    ftDBaseOle = 20,
    ftTypedBinary = 21,
    ftCursor = 22,
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

std::string FieldTypeName(TFieldType type);
bool IsBlobType(TFieldType type);

class TFieldDef {
public:
    std::string Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    bool InternalCalcField = false;
    int FieldNo = 0; // 1-based position in its list
};

// The names are kept in a hashed set as well, so that adding n definitions and binding their
// fields costs time linear in n. A definition's name is its key: it is set by Add only.
class TFieldDefs {
public:
    // "Duplicate field name '%s'" when the name is taken (ignoring case).
    TFieldDef& Add(const std::string& name, TFieldType type, int size = 0, bool required = false);
    void Clear()
    {
        items_.clear();
        positions_.clear();
    }
    int Count() const { return static_cast<int>(items_.size()); }
    const TFieldDef& operator[](int index) const { return items_.at(static_cast<std::size_t>(index)); }
    int IndexOf(const std::string& name) const; // ignoring case; -1 when absent
    const TFieldDef& Find(const std::string& name) const; // "Field '%s' not found"
    void Assign(const TFieldDefs& other)
    {
        items_ = other.items_;
        positions_ = other.positions_;
    }

private:
    std::vector<TFieldDef> items_;
    std::unordered_map<std::string, int> positions_; // by the name in lower case
};

class TField {
public:
    explicit TField(TFieldType type, int size = 0);
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    // Identity and layout.
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name) { fieldName_ = name; }
    TFieldType DataType() const { return dataType_; }
    TFieldKind FieldKind() const { return fieldKind_; }
    void SetFieldKind(TFieldKind kind) { fieldKind_ = kind; }
    int FieldNo() const { return fieldNo_; }
    void SetFieldNo(int number) { fieldNo_ = number; }
    int Size() const { return size_; }
    void SetSize(int size) { size_ = size; }
    // Bytes of the native value.
    virtual int DataSize() const;
    // Where the value lives in the calculated-field area (calculated and lookup fields).
    int Offset() const { return offset_; }
    void SetOffset(int offset) { offset_ = offset; }
    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet) { dataSet_ = dataSet; }
    int Index() const;
    bool Calculated() const { return fieldKind_ == fkCalculated; }
    bool Lookup() const { return fieldKind_ == fkLookup; }
    virtual bool IsBlob() const { return false; }

    // Presentation and rules.
    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    int DisplayWidth = 0;
    std::string DisplayLabel;
    std::string DisplayName() const { return DisplayLabel.empty() ? fieldName_ : DisplayLabel; }

    // Lookup fields: the key fields of this data set are looked up in LookupDataSet's
    // LookupKeyFields, and LookupResultField gives the value.
    TDataSet* LookupDataSet = nullptr;
    std::string KeyFields;
    std::string LookupKeyFields;
    std::string LookupResultField;

    // Events.
    std::function<void(TField&)> OnChange;
    std::function<void(TField&)> OnValidate; // may raise to refuse; reading the field gives the new value

    // Values.
    virtual bool IsNull();
    virtual std::string AsString();
    virtual void SetAsString(const std::string& value);
    virtual std::int32_t AsInteger();
    virtual void SetAsInteger(std::int32_t value);
    virtual double AsFloat();
    virtual void SetAsFloat(double value);
    virtual bool AsBoolean();
    virtual void SetAsBoolean(bool value);
    virtual TDateTime AsDateTime();
    virtual void SetAsDateTime(TDateTime value);
    virtual TCurrency AsCurrency();
    virtual void SetAsCurrency(TCurrency value);
    virtual Variant AsVariant();
    virtual void SetAsVariant(const Variant& value);
    Variant Value() { return AsVariant(); }
    void SetValue(const Variant& value) { SetAsVariant(value); }
    std::string Text() { return AsString(); }
    void SetText(const std::string& text) { SetAsString(text); }
    virtual void Clear() { SetData(nullptr); }
    // The value before the edit began and the value being posted.
    Variant OldValue();
    Variant NewValue();

    // Raw native access; a null buffer writes null.
    bool GetData(void* buffer);
    void SetData(const void* buffer);
    // Runs OnValidate with the value about to be stored.
    void Validate(const void* buffer);
    // Sent by the data set after a value changed.
    void Change();
    // The data set left edit or insert mode.
    virtual void FreeBuffers() {}

protected:
    [[noreturn]] void AccessError(const char* typeName) const;
    std::vector<std::uint8_t> Scratch() const { return std::vector<std::uint8_t>(static_cast<std::size_t>(DataSize()) + 1); }

private:
    std::string fieldName_;
    TFieldType dataType_;
    TFieldKind fieldKind_ = fkData;
    int fieldNo_ = 0;
    int size_ = 0;
    int offset_ = 0;
    TDataSet* dataSet_ = nullptr;
    bool validating_ = false;
    const void* validateBuffer_ = nullptr;
};

class TStringField : public TField {
public:
    explicit TStringField(int size = 20) : TField(ftString, size) {}
    int DataSize() const override { return Size() + 1; }
    std::string AsString() override;
    void SetAsString(const std::string& value) override; // longer text is cut to Size
    std::int32_t AsInteger() override { return StrToInt(AsString()); }
    void SetAsInteger(std::int32_t value) override { SetAsString(std::to_string(value)); }
    double AsFloat() override { return StrToFloat(AsString()); }
    void SetAsFloat(double value) override { SetAsString(FloatToStr(value)); }
    bool AsBoolean() override { return StrToBool(AsString()); }
    void SetAsBoolean(bool value) override { SetAsString(value ? "True" : "False"); }
    TDateTime AsDateTime() override { return StrToDateTime(AsString()); }
    void SetAsDateTime(TDateTime value) override { SetAsString(DateTimeToStr(value)); }
    Variant AsVariant() override;
};

// 32-bit, 16-bit and unsigned 16-bit integers; MinValue and MaxValue limit the value when
// either is non-zero.
class TIntegerField : public TField {
public:
    TIntegerField() : TIntegerField(ftInteger) {}
    int DataSize() const override { return DataType() == ftInteger || DataType() == ftAutoInc ? 4 : 2; }
    std::string AsString() override;
    void SetAsString(const std::string& value) override;
    std::int32_t AsInteger() override;
    void SetAsInteger(std::int32_t value) override;
    double AsFloat() override { return AsInteger(); }
    void SetAsFloat(double value) override;
    bool AsBoolean() override { return AsInteger() != 0; }
    void SetAsBoolean(bool value) override { SetAsInteger(value ? 1 : 0); }
    Variant AsVariant() override;

    std::int32_t MinValue = 0;
    std::int32_t MaxValue = 0;

protected:
    explicit TIntegerField(TFieldType type) : TField(type) {}
    void RangeCheck(std::int64_t value, std::int64_t low, std::int64_t high);
};

class TSmallintField : public TIntegerField {
public:
    TSmallintField() : TIntegerField(ftSmallint) {}
};
class TWordField : public TIntegerField {
public:
    TWordField() : TIntegerField(ftWord) {}
};
class TAutoIncField : public TIntegerField {
public:
    TAutoIncField() : TIntegerField(ftAutoInc) {}
};

// Stored as a 16-bit value, non-zero meaning true.
class TBooleanField : public TField {
public:
    TBooleanField() : TField(ftBoolean) {}
    int DataSize() const override { return 2; }
    bool AsBoolean() override;
    void SetAsBoolean(bool value) override;
    std::string AsString() override;
    void SetAsString(const std::string& value) override;
    std::int32_t AsInteger() override { return AsBoolean() ? 1 : 0; }
    void SetAsInteger(std::int32_t value) override { SetAsBoolean(value != 0); }
    Variant AsVariant() override;
};

class TFloatField : public TField {
public:
    TFloatField() : TField(ftFloat) {}
    int DataSize() const override { return 8; }
    double AsFloat() override;
    void SetAsFloat(double value) override;
    std::string AsString() override;
    void SetAsString(const std::string& value) override;
    std::int32_t AsInteger() override;
    void SetAsInteger(std::int32_t value) override { SetAsFloat(value); }
    TCurrency AsCurrency() override { return TCurrency::FromDouble(AsFloat()); }
    void SetAsCurrency(TCurrency value) override { SetAsFloat(value.ToDouble()); }
    Variant AsVariant() override;

protected:
    explicit TFloatField(TFieldType type) : TField(type) {}
};

// Money held as a 64-bit float, as the class library does.
class TCurrencyField : public TFloatField {
public:
    TCurrencyField() : TFloatField(ftCurrency) {}
};

class TBCDField : public TField {
public:
    TBCDField() : TField(ftBCD, 4) {}
    int DataSize() const override { return static_cast<int>(sizeof(TBcd)); }
    TCurrency AsCurrency() override;
    void SetAsCurrency(TCurrency value) override;
    double AsFloat() override { return AsCurrency().ToDouble(); }
    void SetAsFloat(double value) override { SetAsCurrency(TCurrency::FromDouble(value)); }
    std::string AsString() override;
    void SetAsString(const std::string& value) override;
    std::int32_t AsInteger() override;
    void SetAsInteger(std::int32_t value) override { SetAsCurrency(TCurrency{std::int64_t{value} * 10000}); }
    Variant AsVariant() override;
};

// Date, time and date-time fields: an int32 day number, an int32 millisecond count, or a
// 64-bit float of milliseconds since 0001-01-01.
class TDateTimeField : public TField {
public:
    TDateTimeField() : TField(ftDateTime) {}
    int DataSize() const override { return DataType() == ftDateTime ? 8 : 4; }
    TDateTime AsDateTime() override;
    void SetAsDateTime(TDateTime value) override;
    double AsFloat() override { return AsDateTime(); }
    void SetAsFloat(double value) override { SetAsDateTime(value); }
    std::string AsString() override;
    void SetAsString(const std::string& value) override;
    Variant AsVariant() override;

protected:
    explicit TDateTimeField(TFieldType type) : TField(type) {}
};
class TDateField : public TDateTimeField {
public:
    TDateField() : TDateTimeField(ftDate) {}
};
class TTimeField : public TDateTimeField {
public:
    TTimeField() : TDateTimeField(ftTime) {}
};

// Fixed-length bytes (Size of them) or, for ftVarBytes, a 16-bit length before them.
class TBytesField : public TField {
public:
    explicit TBytesField(int size = 16) : TField(ftBytes, size) {}
    int DataSize() const override { return DataType() == ftVarBytes ? Size() + 2 : Size(); }
    std::string AsString() override;
    void SetAsString(const std::string& value) override;
    Variant AsVariant() override;

protected:
    TBytesField(TFieldType type, int size) : TField(type, size) {}
};
class TVarBytesField : public TBytesField {
public:
    explicit TVarBytesField(int size = 16) : TBytesField(ftVarBytes, size) {}
};

// Blob values travel through the data set's blob stream, not through GetData.
class TBlobField : public TField {
public:
    explicit TBlobField(TFieldType type = ftBlob) : TField(type) {}
    int DataSize() const override { return 0; }
    bool IsBlob() const override { return true; }
    bool IsNull() override;
    std::string AsString() override;
    void SetAsString(const std::string& value) override;
    Variant AsVariant() override;
    void Clear() override { SetAsString(std::string()); }
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream);
    std::int64_t BlobSize();
    bool Modified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }
    void FreeBuffers() override { modified_ = false; }

private:
    bool modified_ = false;
};
class TMemoField : public TBlobField {
public:
    TMemoField() : TBlobField(ftMemo) {}
};
class TGraphicField : public TBlobField {
public:
    TGraphicField() : TBlobField(ftGraphic) {}
};

// The field objects of one data set, which owns them.
class TFields {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TField* operator[](int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
    TField* FindField(const std::string& name) const; // ignoring case
    TField* FieldByName(const std::string& name) const; // "Field '%s' not found"
    TField* Add(std::unique_ptr<TField> field);
    void Remove(TField* field);
    void Clear() { items_.clear(); }
    int IndexOf(const TField* field) const;

private:
    std::vector<std::unique_ptr<TField>> items_;
};

// A new field object of the framework's default class for the type; none for types
// without one (ftUnknown, ftCursor and types the framework does not know).
std::unique_ptr<TField> CreateDefaultField(TFieldType type);

// Case-insensitive comparison of names, folding the ASCII letters only (whatever the locale).
bool SameText(const std::string& a, const std::string& b);
// The name with its ASCII letters in lower case: equal for names SameText finds equal.
std::string LowerCaseName(const std::string& name);

} // namespace platform::db
