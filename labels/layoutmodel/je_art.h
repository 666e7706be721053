// One value for every kind of layout object, each of a type its kind decides (a text kind's
// control array holds text boxes, a picture kind's picture boxes), held in the order of the kinds
// and made in that order. The windows keep their per-kind elements in one of these, indexed by
// kind, so that a kind's row in the kind table is all they need of a new kind.
#pragma once

#include <cstddef>
#include <utility>

#include "layoutmodel/etikettenlayout.h"

namespace etikettenlayout {

template <template <Art> class T, std::size_t I = 0, bool Ende = (I == Alle_Arten.size())>
class Je_Art;

template <template <Art> class T, std::size_t I>
class Je_Art<T, I, true> {
 public:
  Je_Art() = default;
  template <class Arg>
  explicit Je_Art(const Arg&) {}
  template <class Tun>
  void fuer_alle(Tun&&) {}
};

template <template <Art> class T, std::size_t I>
class Je_Art<T, I, false> {
 public:
  static constexpr Art art = Alle_Arten[I];

  Je_Art() = default;
  // Every kind's value made from the same argument, the first kind first.
  template <class Arg>
  explicit Je_Art(const Arg& arg) : kopf_(arg), rest_(arg) {}
  Je_Art(const Je_Art&) = delete;
  Je_Art& operator=(const Je_Art&) = delete;

  // The value of a kind named in the code, with its own type.
  template <Art A>
  T<A>& an() {
    if constexpr (A == art) return kopf_;
    else return rest_.template an<A>();
  }
  template <Art A>
  const T<A>& an() const {
    if constexpr (A == art) return kopf_;
    else return rest_.template an<A>();
  }

  // tun(value) on the value of a kind known only at run time; every kind's call must give the
  // same type.
  template <class Tun>
  decltype(auto) mit(Art a, Tun&& tun) {
    if constexpr (I + 1 == Alle_Arten.size()) {
      return tun(kopf_);  // the last kind: no other is left
    } else {
      if (a == art) return tun(kopf_);
      return rest_.mit(a, std::forward<Tun>(tun));
    }
  }
  template <class Tun>
  decltype(auto) mit(Art a, Tun&& tun) const {
    if constexpr (I + 1 == Alle_Arten.size()) {
      return tun(kopf_);
    } else {
      if (a == art) return tun(kopf_);
      return rest_.mit(a, std::forward<Tun>(tun));
    }
  }

  // tun(art, value) for every kind in the order of the kinds.
  template <class Tun>
  void fuer_alle(Tun&& tun) {
    tun(art, kopf_);
    rest_.fuer_alle(tun);
  }

 private:
  T<art> kopf_;
  Je_Art<T, I + 1> rest_;
};

}  // namespace etikettenlayout
