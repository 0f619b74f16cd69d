#ifndef KELVORA_DECISION_VARIANTACCESS_P_H
#define KELVORA_DECISION_VARIANTACCESS_P_H

// What the evaluation of a decision reads of a QVariant: its type, an int, double or bool it
// holds, its text, and whether a copy is a plain copy of its bytes. Not part of the public
// interface.
//
// On the Qts whose QVariant::Private was read and checked, these read that structure in
// place, with no call into Qt: Qt 5.15 and Qt 6.4 (5.15.8 and 6.4.2 of Debian 12, on 64-bit
// processors). The layout of QVariant::Private is not promised between minor versions of Qt,
// so the build chooses (decision/variantlayout_p.h, written by CMake): the layout of one of
// those Qts, or Qt's public interface (any other Qt, or the KELVORA_VARIANT_PUBLIC_API
// option). Both give the same results; the public interface only calls into Qt more often.
//
// What the in-place reads rely on, checked by the static assertions below where a compiler
// can check it:
// - Qt 5.15: Private is standard-layout and trivially destructible, 16 bytes: the union
//   `data` (8 bytes, the value of a type of up to 8 bytes in place, such as an int in
//   data.i, a double in data.d, a bool in data.b), then one 32-bit word of three bit fields,
//   type (30 bits: the type number), is_shared (the value lives in a block of its own) and
//   is_null, then padding. Its copy constructor copies those members one by one, the bytes
//   a memcpy copies.
// - Qt 6.4: Private is standard-layout and trivially copyable, 32 bytes: the union `data`
//   (24 bytes, in which a value of a type of up to 24 bytes that Qt may relocate lives in
//   place, an int, double, bool, QChar, 64-bit number or QString among them), then one
//   pointer-sized word of three bit fields, is_shared, is_null and packedType (the address of
//   the type's QMetaTypeInterface shifted right by 2, 0 for an invalid variant). The type
//   number is the interface's atomic typeId, set from the start for built-in types.
// - both: the types numbered 1 to 7 (bool, int, uint, qlonglong, qulonglong, double, QChar)
//   live in place, need no destruction and are copied by copying their bytes.

#include "decision/variantlayout_p.h"
#include "internal/qtcompat_p.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace kelvora::internal {

// Whether these functions read QVariant::Private in place (rather than through Qt's public
// interface).
constexpr bool variantReadsInPlace = KELVORA_VARIANT_LAYOUT != 0;

#if KELVORA_VARIANT_LAYOUT == 515

static_assert(sizeof(void *) == 8 && sizeof(QVariant::Private) == 16 &&
              alignof(QVariant::Private) == 8 && sizeof(QVariant::Private::data) == 8);
static_assert(std::is_standard_layout_v<QVariant::Private> &&
              std::is_trivially_destructible_v<QVariant::Private>);
static_assert(offsetof(QVariant::Private, data) == 0);
static_assert(std::is_same_v<decltype(QVariant::Private::Data::i), int> &&
              std::is_same_v<decltype(QVariant::Private::Data::d), double> &&
              std::is_same_v<decltype(QVariant::Private::Data::b), bool>);

// The word after the storage, with the type number and the flags.
using VariantTypeWord = quint32;

// The type number of a variant's value, 0 for an invalid variant.
Q_ALWAYS_INLINE int variantTypeNumber(const QVariant &v)
{
    return int(v.data_ptr().type);
}

// Whether a variant is invalid or holds a bool, a number of 32 or 64 bits, a double or a
// QChar (the types numbered 1 to 7 on both Qts) in place: a value that needs no destruction,
// which copyTrivialVariant() copies. Both members are read before either is tested.
Q_ALWAYS_INLINE bool variantIsTrivial(const QVariant &v)
{
    const QVariant::Private &d = v.data_ptr();
    const int type = int(d.type);
    return !d.is_shared && type >= QMetaType::UnknownType && type <= QMetaType::QChar;
}

// The int, double or bool a variant holds; false, and `out` untouched, when the variant holds
// another type. The flag and the type are tested in one expression, which the compiler reads
// as one word.
template <typename T, QMetaType::Type type>
Q_ALWAYS_INLINE bool variantHolds(const QVariant &v, T &out)
{
    const QVariant::Private &d = v.data_ptr();
    if (d.is_shared || d.type != type)
        return false;
    if constexpr (std::is_same_v<T, int>)
        out = d.data.i;
    else if constexpr (std::is_same_v<T, double>)
        out = d.data.d;
    else
        out = d.data.b;
    return true;
}

// The text a variant holds, or null when it holds another type.
Q_ALWAYS_INLINE const QString *heldText(const QVariant &v)
{
    if (v.data_ptr().type != QMetaType::QString)
        return nullptr;
    return static_cast<const QString *>(v.constData());
}

#elif KELVORA_VARIANT_LAYOUT == 604

static_assert(sizeof(void *) == 8 && sizeof(QVariant::Private) == 32 &&
              alignof(QVariant::Private) == 8 && sizeof(QVariant::Private::data) == 24 &&
              QVariant::Private::MaxInternalSize == 24);
static_assert(std::is_standard_layout_v<QVariant::Private> &&
              std::is_trivially_copyable_v<QVariant::Private> &&
              std::is_trivially_destructible_v<QVariant::Private>);
static_assert(offsetof(QVariant::Private, data) == 0);
static_assert(QVariant::Private::CanUseInternalSpace<int> &&
              QVariant::Private::CanUseInternalSpace<double> &&
              QVariant::Private::CanUseInternalSpace<bool> &&
              QVariant::Private::CanUseInternalSpace<QChar> &&
              QVariant::Private::CanUseInternalSpace<qlonglong> &&
              QVariant::Private::CanUseInternalSpace<qulonglong>);
static_assert(std::is_same_v<decltype(QtPrivate::QMetaTypeInterface::typeId), QBasicAtomicInt>);

using VariantTypeWord = quintptr;

// Read inline from the type's interface, where Private::typeId() is a call; 0 also for a
// type that has no number yet (never a built-in type).
Q_ALWAYS_INLINE int variantTypeNumber(const QVariant &v)
{
    const QtPrivate::QMetaTypeInterface *iface = v.data_ptr().typeInterface();
    return iface ? iface->typeId.loadRelaxed() : int(QMetaType::UnknownType);
}

Q_ALWAYS_INLINE bool variantIsTrivial(const QVariant &v)
{
    const QVariant::Private &d = v.data_ptr();
    if (d.is_shared)
        return false;
    if (!d.typeInterface())
        return true;
    // A type without a number yet is not one of these.
    const int type = variantTypeNumber(v);
    return type >= QMetaType::Bool && type <= QMetaType::QChar;
}

template <typename T, QMetaType::Type type>
Q_ALWAYS_INLINE bool variantHolds(const QVariant &v, T &out)
{
    const QVariant::Private &d = v.data_ptr();
    if (d.is_shared || variantTypeNumber(v) != type)
        return false;
    out = *static_cast<const T *>(d.storage());
    return true;
}

Q_ALWAYS_INLINE const QString *heldText(const QVariant &v)
{
    if (variantTypeNumber(v) != QMetaType::QString)
        return nullptr;
    return static_cast<const QString *>(v.constData());
}

#elif KELVORA_VARIANT_LAYOUT == 0

// Through Qt's public interface: the type number userType() gives, the value behind
// constData().
Q_ALWAYS_INLINE int variantTypeNumber(const QVariant &v)
{
    return v.userType();
}

// userType() gives every valid type its number. Trivial here means no more than that an
// assignment copies the value cheaply: copyTrivialVariant() assigns.
Q_ALWAYS_INLINE bool variantIsTrivial(const QVariant &v)
{
    const int type = v.userType();
    return type >= QMetaType::UnknownType && type <= QMetaType::QChar;
}

template <typename T, QMetaType::Type type>
Q_ALWAYS_INLINE bool variantHolds(const QVariant &v, T &out)
{
    if (variantTypeNumber(v) != type)
        return false;
    out = *static_cast<const T *>(v.constData());
    return true;
}

Q_ALWAYS_INLINE const QString *heldText(const QVariant &v)
{
    if (variantTypeNumber(v) != QMetaType::QString)
        return nullptr;
    return static_cast<const QString *>(v.constData());
}

#else
#error "KELVORA_VARIANT_LAYOUT names no known layout of QVariant"
#endif

// The int, double or bool a variant holds (see variantHolds above). Always inline, as the
// evaluation of a decision reads its values with them.
Q_ALWAYS_INLINE bool variantHoldsInt(const QVariant &v, int &out)
{
    return variantHolds<int, QMetaType::Int>(v, out);
}

Q_ALWAYS_INLINE bool variantHoldsDouble(const QVariant &v, double &out)
{
    return variantHolds<double, QMetaType::Double>(v, out);
}

Q_ALWAYS_INLINE bool variantHoldsBool(const QVariant &v, bool &out)
{
    return variantHolds<bool, QMetaType::Bool>(v, out);
}

#if KELVORA_VARIANT_LAYOUT != 0

// Whether `a` and `b` both hold text, share its data (the same characters, read by address)
// and agree on being null, so that `a` is already what an assignment of `b` gives.
Q_ALWAYS_INLINE bool sharesText(const QVariant &a, const QVariant &b)
{
    const QString *x = heldText(a);
    const QString *y = x ? heldText(b) : nullptr;
    return y && sameText(*x, *y) && a.data_ptr().is_null == b.data_ptr().is_null;
}

// Whether `a` and `b` agree in the word after their storage, which holds their type and
// flags: of a trivial variant (see variantIsTrivial), the other is then trivial too.
Q_ALWAYS_INLINE bool sameTypeWord(const QVariant &a, const QVariant &b)
{
    constexpr std::size_t offset = sizeof(QVariant::Private::data);
    static_assert(offset + sizeof(VariantTypeWord) <= sizeof(QVariant::Private));
    VariantTypeWord x;
    VariantTypeWord y;
    std::memcpy(&x, reinterpret_cast<const char *>(&a.data_ptr()) + offset, sizeof(x));
    std::memcpy(&y, reinterpret_cast<const char *>(&b.data_ptr()) + offset, sizeof(y));
    return x == y;
}

// Whether `a` and `b` are the same bytes: the same type and flags and the same storage, a
// value in place or the same shared data. An assignment of `b` to `a` then changes nothing:
// `a` holds its own reference to whatever `b` refers to. Bytes of padding that differ only
// make it false.
Q_ALWAYS_INLINE bool sameVariantBytes(const QVariant &a, const QVariant &b)
{
    return std::memcmp(&a.data_ptr(), &b.data_ptr(), sizeof(QVariant::Private)) == 0;
}

// Copies the value of `from` into `to`, both trivial (see variantIsTrivial), as one block:
// neither needs a reference count or a destruction, and the bytes of the storage with its
// type word are what an assignment copies.
Q_ALWAYS_INLINE void copyTrivialVariant(QVariant &to, const QVariant &from)
{
    std::memcpy(static_cast<void *>(&to.data_ptr()), &from.data_ptr(), sizeof(QVariant::Private));
}

#else

// Without the layout no variant is known to share the text of another or to hold the same
// bytes: an assignment decides.
Q_ALWAYS_INLINE bool sharesText(const QVariant &, const QVariant &)
{
    return false;
}

Q_ALWAYS_INLINE bool sameTypeWord(const QVariant &a, const QVariant &b)
{
    return a.userType() == b.userType();
}

Q_ALWAYS_INLINE bool sameVariantBytes(const QVariant &, const QVariant &)
{
    return false;
}

Q_ALWAYS_INLINE void copyTrivialVariant(QVariant &to, const QVariant &from)
{
    to = from;
}

#endif

} // namespace kelvora::internal

#endif
