// Static room for the N rows of one built-in table. The rows are constructed in place when the
// library is loaded and destroyed when it is unloaded, so the storage itself must be ready
// before any constructor of the library runs: it is constant-initialised and holds no row
// until Construct.
#ifndef BRINDLEX_RULES_ROWSTORAGE_H
#define BRINDLEX_RULES_ROWSTORAGE_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace BuiltIn {

template <class Row, std::int32_t N>
class RowStorage {
public:
    static constexpr std::int32_t count = N;

    constexpr RowStorage() = default;
    RowStorage(const RowStorage&) = delete;
    RowStorage& operator=(const RowStorage&) = delete;

    template <class... Args>
    void Construct(std::int32_t i, Args&&... args)
    {
        ::new (static_cast<void*>(bytes + sizeof(Row) * static_cast<std::size_t>(i)))
            Row(std::forward<Args>(args)...);
    }

    // Last row first, the reverse of building.
    void DestroyAll()
    {
        Row* rows = Rows();
        for (std::int32_t i = N; i-- > 0;)
            rows[i].~Row();
    }

    Row* Rows() { return std::launder(reinterpret_cast<Row*>(bytes)); }

private:
    alignas(Row) unsigned char bytes[sizeof(Row) * N] = {};
};

} // namespace BuiltIn

#endif
