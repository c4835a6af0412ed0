#pragma once
// The members of a JSON object: kept in the order they came (bodies go out
// in that order, raw viewers show the server's order), and looked up
// through a hash index once an object holds more than a few, so that
// reading an object of n members costs n lookups of constant time instead
// of n²/2 key comparisons. Plugged into nlohmann::basic_json as its object
// type (core/json.h); only basic_json uses it directly.
//
// Duplicate keys act as they do for a plain list of members searched from
// the front: a lookup finds the first member of that key, an insertion of
// a key already present changes nothing (so the parser, which assigns
// through operator[], leaves the last value at the first member's place).
// Only the constructors from a range or a list keep duplicates as given.
//
// The index is built when the object passes kIndexFrom members (or when
// room is reserved for more), kept in step by every change, and dropped
// when erasing brings the object back to a few members; a const lookup
// never writes, so an object may be read from several threads at once. Keys are hashed with Qt's seeded hash,
// which differs from run to run: a server cannot pick keys that all land
// in one slot.

#include <QByteArrayView>
#include <QHashFunctions>
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ruvo::json_detail {

// A key of another type than the object's own that can be looked up
// without making a key of it (a string_view, a literal).
template <class K, class Key>
concept ForeignKey = !std::is_same_v<std::remove_cvref_t<K>, Key> && std::is_convertible_v<const K &, std::string_view>;

// basic_json passes a comparator and an allocator for std::map's sake;
// neither is used here.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class IgnoredAllocator = std::allocator<std::pair<const Key, T>>>
class OrderedObject {
    static_assert(std::is_same_v<Key, std::string>, "keys are std::string");

public:
    // Small objects are searched from the front: cheaper than hashing.
    static constexpr std::size_t kIndexFrom = 32;

    using key_type = Key;
    using mapped_type = T;
    // The key is not const (unlike std::map's) so that members move, not
    // copy, when the storage grows; basic_json never changes a key through
    // an iterator, and nothing else reaches this type's iterators.
    using value_type = std::pair<Key, T>;
    using Container = std::vector<value_type>;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = value_type &;
    using const_reference = const value_type &;
    // Transparent equality: basic_json then looks keys up by string_view
    // and literals without making a std::string of them.
    using key_compare = std::equal_to<>;

    OrderedObject() noexcept = default;
    explicit OrderedObject(const IgnoredAllocator &) noexcept {}
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    OrderedObject(It first, It last, const IgnoredAllocator & = IgnoredAllocator()) : _items(first, last)
    {
        _reindex();
    }
    OrderedObject(std::initializer_list<value_type> init, const IgnoredAllocator & = IgnoredAllocator())
        : _items(init)
    {
        _reindex();
    }
    OrderedObject(const OrderedObject &other)
        : _items(other._items), _index(other._index ? std::make_unique<Index>(*other._index) : nullptr),
          _duplicates(other._duplicates)
    {
    }
    OrderedObject(OrderedObject &&) noexcept = default;
    OrderedObject &operator=(const OrderedObject &other)
    {
        if (this != &other) {
            OrderedObject copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    OrderedObject &operator=(OrderedObject &&) noexcept = default;
    ~OrderedObject() = default;

    iterator begin() noexcept { return _items.begin(); }
    iterator end() noexcept { return _items.end(); }
    const_iterator begin() const noexcept { return _items.begin(); }
    const_iterator end() const noexcept { return _items.end(); }
    const_iterator cbegin() const noexcept { return _items.cbegin(); }
    const_iterator cend() const noexcept { return _items.cend(); }
    size_type size() const noexcept { return _items.size(); }
    bool empty() const noexcept { return _items.empty(); }
    size_type max_size() const noexcept { return std::min<size_type>(_items.max_size(), kNoPosition - 1); }

    void clear() noexcept
    {
        _items.clear();
        _index.reset();
        _duplicates = false;
    }
    // Room for n members, and an index sized for them: an object filled to
    // a size known beforehand (the parser's) is stored and indexed once,
    // never grown and copied.
    void reserve(size_type n)
    {
        _items.reserve(n);
        if (n > kIndexFrom && n < kNoPosition && (!_index || _index->table.size() < _capacityFor(n)))
            _reindex(n);
    }

    // The member of that key, appended when there is none; an existing one
    // keeps its value and place.
    std::pair<iterator, bool> emplace(const key_type &key, T &&value) { return _emplace(key, key, std::move(value)); }
    std::pair<iterator, bool> emplace(key_type &&key, T &&value)
    {
        const std::string_view view(key);
        return _emplace(view, std::move(key), std::move(value));
    }
    template <ForeignKey<Key> K> std::pair<iterator, bool> emplace(K &&key, T &&value)
    {
        return _emplace(std::string_view(key), std::forward<K>(key), std::move(value));
    }

    T &operator[](const key_type &key) { return emplace(key, T{}).first->second; }
    T &operator[](key_type &&key) { return emplace(std::move(key), T{}).first->second; }
    template <ForeignKey<Key> K> T &operator[](K &&key) { return emplace(std::forward<K>(key), T{}).first->second; }
    const T &operator[](const key_type &key) const { return at(key); }
    template <ForeignKey<Key> K> const T &operator[](K &&key) const { return at(std::forward<K>(key)); }

    T &at(const key_type &key) { return _items[_present(key)].second; }
    const T &at(const key_type &key) const { return _items[_present(key)].second; }
    template <ForeignKey<Key> K> T &at(K &&key) { return _items[_present(std::string_view(key))].second; }
    template <ForeignKey<Key> K> const T &at(K &&key) const
    {
        return _items[_present(std::string_view(key))].second;
    }

    iterator find(const key_type &key) { return _iteratorAt(_find(key)); }
    const_iterator find(const key_type &key) const { return _iteratorAt(_find(key)); }
    template <ForeignKey<Key> K> iterator find(K &&key) { return _iteratorAt(_find(std::string_view(key))); }
    template <ForeignKey<Key> K> const_iterator find(K &&key) const
    {
        return _iteratorAt(_find(std::string_view(key)));
    }

    size_type count(const key_type &key) const { return _find(key) == kNoPosition ? 0 : 1; }
    template <ForeignKey<Key> K> size_type count(K &&key) const
    {
        return _find(std::string_view(key)) == kNoPosition ? 0 : 1;
    }

    // The first member of that key, if any.
    size_type erase(const key_type &key) { return _eraseKey(key); }
    template <ForeignKey<Key> K> size_type erase(K &&key) { return _eraseKey(std::string_view(key)); }
    iterator erase(const_iterator at) { return erase(at, std::next(at)); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const auto offset = first - _items.cbegin();
        if (first == last)
            return _items.begin() + offset;
        _eraseRange(std::size_t(offset), std::size_t(last - first));
        return _items.begin() + offset;
    }

    // Appended unless the key is present (then nothing changes).
    std::pair<iterator, bool> insert(value_type &&member)
    {
        return emplace(std::move(member.first), std::move(member.second));
    }
    std::pair<iterator, bool> insert(const value_type &member)
    {
        const std::size_t at = _find(member.first);
        if (at != kNoPosition)
            return {_items.begin() + difference_type(at), false};
        _items.push_back(member);
        _appended(_hashIfIndexed(member.first));
        return {std::prev(_items.end()), true};
    }
    template <class It, class = typename std::iterator_traits<It>::iterator_category> void insert(It first, It last)
    {
        for (; first != last; ++first)
            insert(*first);
    }

    // Members compared in order, as the JSON values they stand for are.
    friend bool operator==(const OrderedObject &a, const OrderedObject &b) { return a._items == b._items; }
    friend auto operator<=>(const OrderedObject &a, const OrderedObject &b) { return a._items <=> b._items; }

private:
    static constexpr std::size_t kNoPosition = std::numeric_limits<std::uint32_t>::max();

    // Open addressing, at most half full: the member's position plus one
    // (0 is a free slot) and its key's hash, so that growing never hashes
    // a key again and most mismatches cost no key comparison.
    struct Slot {
        std::uint32_t position = 0;
        std::uint32_t hash = 0;
    };
    struct Index {
        std::vector<Slot> table;
        std::size_t used = 0;
    };

    static std::uint32_t _hash(std::string_view key)
    {
        static const std::size_t seed = QHashSeed::globalSeed();
        const std::size_t h = qHash(QByteArrayView(key.data(), qsizetype(key.size())), seed);
        return std::uint32_t(h ^ (std::uint64_t(h) >> 32));
    }

    std::uint32_t _hashIfIndexed(std::string_view key) const { return _index ? _hash(key) : 0; }

    std::size_t _find(std::string_view key) const
    {
        if (!_index) {
            for (std::size_t i = 0; i < _items.size(); ++i)
                if (_items[i].first == key)
                    return i;
            return kNoPosition;
        }
        return _findHashed(key, _hash(key));
    }

    std::size_t _findHashed(std::string_view key, std::uint32_t hash) const
    {
        const std::vector<Slot> &table = _index->table;
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &s = table[i];
            if (s.position == 0)
                return kNoPosition;
            if (s.hash == hash && _items[s.position - 1].first == key)
                return s.position - 1;
        }
    }

    template <class K> std::pair<iterator, bool> _emplace(std::string_view view, K &&key, T &&value)
    {
        const std::uint32_t hash = _hashIfIndexed(view);
        const std::size_t at = _index ? _findHashed(view, hash) : _find(view);
        if (at != kNoPosition)
            return {_items.begin() + difference_type(at), false};
        _items.emplace_back(std::forward<K>(key), std::move(value));
        _appended(hash);
        return {std::prev(_items.end()), true};
    }

    // The last member is new (its key not present before): into the index,
    // or the index made once the object has grown past a few members.
    void _appended(std::uint32_t hash)
    {
        if (!_index) {
            if (_items.size() > kIndexFrom)
                _reindex();
            return;
        }
        if (_items.size() >= kNoPosition) {
            _index.reset(); // past what a slot can hold: searched from the front
            return;
        }
        if ((_index->used + 1) * 2 > _index->table.size())
            _grow();
        _place(*_index, std::uint32_t(_items.size()), hash);
    }

    static void _place(Index &index, std::uint32_t position, std::uint32_t hash)
    {
        const std::size_t mask = index.table.size() - 1;
        std::size_t i = hash & mask;
        while (index.table[i].position != 0)
            i = (i + 1) & mask;
        index.table[i] = {position, hash};
        ++index.used;
    }

    static std::size_t _capacityFor(std::size_t members)
    {
        std::size_t cap = 64;
        while (cap < members * 2)
            cap <<= 1;
        return cap;
    }

    void _grow()
    {
        auto bigger = std::make_unique<Index>();
        bigger->table.resize(_index->table.size() * 2);
        for (const Slot &s : _index->table)
            if (s.position != 0)
                _place(*bigger, s.position, s.hash);
        _index = std::move(bigger);
    }

    // The index made anew from the members (the first of each key wins,
    // as a search from the front finds it), sized for `room` members, or
    // none for a small object.
    void _reindex(std::size_t room = 0)
    {
        _index.reset();
        _duplicates = false;
        room = std::max(room, _items.size());
        if (room <= kIndexFrom || room >= kNoPosition)
            return;
        auto index = std::make_unique<Index>();
        index->table.resize(_capacityFor(room));
        _index = std::move(index);
        for (std::size_t i = 0; i < _items.size(); ++i) {
            const std::uint32_t hash = _hash(_items[i].first);
            if (_findHashed(_items[i].first, hash) == kNoPosition)
                _place(*_index, std::uint32_t(i + 1), hash);
            else
                _duplicates = true;
        }
    }

    size_type _eraseKey(std::string_view key)
    {
        const std::size_t at = _find(key);
        if (at == kNoPosition)
            return 0;
        _eraseRange(at, 1);
        return 1;
    }

    // Members [at, at + n) removed. The index loses their slots and the
    // members behind them move up in it: one pass over the table, no key
    // hashed again but the erased ones. Only an object holding a key twice
    // (made from a list as given) is indexed anew, as an erased first
    // member may leave a later one of its key to be found.
    void _eraseRange(std::size_t at, std::size_t n)
    {
        if (_index && !_duplicates && _items.size() - n > kIndexFrom) {
            for (std::size_t i = at; i < at + n; ++i)
                _unplace(*_index, std::uint32_t(i + 1), _hash(_items[i].first));
            const std::uint32_t after = std::uint32_t(at + n);
            for (Slot &s : _index->table)
                if (s.position > after)
                    s.position -= std::uint32_t(n);
        }
        const auto first = _items.begin() + difference_type(at);
        _items.erase(first, first + difference_type(n));
        if (_index && (_duplicates || _items.size() <= kIndexFrom))
            _reindex(); // a few members again are searched from the front
    }

    // The slot of the member at `position` emptied; the slots after it in
    // its run move back so that every search still reaches its member
    // (linear probing leaves no marks for removed slots).
    static void _unplace(Index &index, std::uint32_t position, std::uint32_t hash)
    {
        std::vector<Slot> &table = index.table;
        const std::size_t mask = table.size() - 1;
        std::size_t hole = hash & mask;
        while (table[hole].position != position) {
            if (table[hole].position == 0)
                return; // not indexed
            hole = (hole + 1) & mask;
        }
        for (std::size_t i = (hole + 1) & mask; table[i].position != 0; i = (i + 1) & mask) {
            // A slot may fill the hole when its home is not between the
            // hole and itself (cyclically).
            const std::size_t home = table[i].hash & mask;
            if (((i - home) & mask) >= ((i - hole) & mask)) {
                table[hole] = table[i];
                hole = i;
            }
        }
        table[hole] = Slot{};
        --index.used;
    }

    std::size_t _present(std::string_view key) const
    {
        const std::size_t at = _find(key);
        if (at == kNoPosition)
            throw std::out_of_range("key not found");
        return at;
    }

    iterator _iteratorAt(std::size_t at) { return at == kNoPosition ? _items.end() : _items.begin() + difference_type(at); }
    const_iterator _iteratorAt(std::size_t at) const
    {
        return at == kNoPosition ? _items.end() : _items.begin() + difference_type(at);
    }

    Container _items;
    std::unique_ptr<Index> _index;
    // Some key is held twice (only the constructors from a list keep
    // duplicates), so the index does not point at every member.
    bool _duplicates = false;
};

} // namespace ruvo::json_detail
