// Collections: arrays, lists and maps, with pointer-sized values kept whole.
#include <afxcoll.h>
#include <afxtempl.h>
#include <gtest/gtest.h>

#include "framework_test_util.h"

#include <map>
#include <random>

namespace {

// Copies each element through operator[] into a std::vector, so a whole array can be compared in
// one EXPECT_EQ; decay turns the reference that operator[] returns into the element's value type.
template <class ARRAY>
std::vector<typename std::decay<decltype(std::declval<ARRAY&>()[0])>::type> contents(ARRAY& a) {
  std::vector<typename std::decay<decltype(a[0])>::type> out;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) out.push_back(a[i]);
  return out;
}

TEST(ArrayTest, GrowInsertAndRemoveKeepOrder) {
  CArray<int, int> a;
  // Add returns the new element's index, here equal to i.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(i, a.Add(i * 10));
  // Three copies of -1 go in at index 2, giving 0, 10, -1, -1, -1, 20 … 90: thirteen elements.
  a.InsertAt(2, -1, 3);
  // Removing two from index 0 drops 0 and 10, leaving eleven.
  a.RemoveAt(0, 2);
  // Index 20 is past the size of 11, so indices 11 to 19 are filled with default ints, 0, and 99
  // lands at 20.
  a.InsertAt(20, 99);  // past the end: grows with default elements
  EXPECT_EQ(21, a.GetSize());
  EXPECT_EQ(20, a.GetUpperBound());
  std::vector<int> expected = {-1, -1, -1, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 99};
  EXPECT_EQ(expected, contents(a));
  // The second argument is the grow step, not a fill value; size 4 keeps the first four elements.
  a.SetSize(4, 100);
  EXPECT_EQ((std::vector<int>{-1, -1, -1, 20}), contents(a));
  a.FreeExtra();
  // After FreeExtra trims spare room, Add must reallocate and still append at index 4.
  a.Add(5);
  EXPECT_EQ(5, a.GetAt(4));
}

TEST(ArrayTest, MatchesAReferenceModelUnderRandomEdits) {
  // A fixed seed makes the edit sequence the same on every run.
  std::mt19937 rng(12345);
  CArray<CString, LPCWSTR> a;
  std::vector<CString> model;
  for (int step = 0; step < 2000; ++step) {
    int op = static_cast<int>(rng() % 4);
    CString value;
    value.Format(L"v%d", step);
    // Removal and replacement need an element, so an empty model always takes the add branch.
    if (op == 0 || model.empty()) {
      a.Add(value);
      model.push_back(value);
    } else if (op == 1) {
      // The index may equal the size, which inserts at the end.
      INT_PTR at = static_cast<INT_PTR>(rng() % (model.size() + 1));
      a.InsertAt(at, value);
      model.insert(model.begin() + at, value);
    } else if (op == 2) {
      INT_PTR at = static_cast<INT_PTR>(rng() % model.size());
      a.RemoveAt(at);
      model.erase(model.begin() + at);
    } else {
      INT_PTR at = static_cast<INT_PTR>(rng() % model.size());
      a[at] = value;
      model[static_cast<size_t>(at)] = value;
    }
  }
  // After 2000 edits the array must match the vector in count and in every element.
  ASSERT_EQ(static_cast<INT_PTR>(model.size()), a.GetCount());
  for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(model[i], a[static_cast<INT_PTR>(i)]);
}

// Adding one of the array's own elements, by reference, whether the block has room or must move.
TEST(ArrayTest, AddingAnElementOfTheSameArrayCopiesItWhole) {
  CArray<CString, const CString&> a;
  // A grow step of 3 makes the block move every few Adds, so some Adds below pass a reference into
  // a block that is being replaced.
  a.SetSize(0, 3);
  a.Add(CString(L"first"));
  // Each new element is the last one plus "+", so element i is "first" followed by i plus signs.
  for (int i = 0; i < 12; ++i) a.Add(a[a.GetUpperBound()] + L"+");
  ASSERT_EQ(13, a.GetSize());
  CString expected = L"first";
  for (INT_PTR i = 0; i < a.GetSize(); ++i, expected += L"+") EXPECT_EQ(expected, a[i]);
  // The size drops to 12 while the block keeps room for at least 13.
  a.RemoveAt(12);
  a.Add(a[0]);  // into the slot just freed, within the block
  EXPECT_EQ(CString(L"first"), a[12]);
}

TEST(ArrayTest, IndexOutsideThrowsInvalidArgument) {
  CDWordArray a;
  a.Add(1);
  // Passes only if the action throws CInvalidArgException, which it then deletes.
  auto expect_invalid = [](auto&& action) {
    bool thrown = false;
    try {
      action();
    } catch (CInvalidArgException* e) {
      thrown = true;
      e->Delete();
    }
    EXPECT_TRUE(thrown);
  };
  expect_invalid([&] { (void)a.GetAt(1); });
  expect_invalid([&] { (void)a[-1]; });
  expect_invalid([&] { a.SetAt(5, 2); });
  // Two elements from index 0 exceed the single element present.
  expect_invalid([&] { a.RemoveAt(0, 2); });
  // None of the failed calls changed the array.
  EXPECT_EQ(1, a.GetSize());
  EXPECT_EQ(1u, a[0]);
}

TEST(ArrayTest, CopyAndAppendAreDeep) {
  CStringArray a;
  a.Add(L"one");
  a.Add(CString(L"two"));
  CStringArray b;
  // Copy, then Append of the same array, gives one, two, one, two.
  b.Copy(a);
  b.Append(a);
  // Changing b leaves a untouched, so the strings were copied, not shared.
  b[0] = L"changed";
  EXPECT_EQ(CString(L"one"), a[0]);
  EXPECT_EQ(4, b.GetSize());
  EXPECT_EQ(CString(L"two"), b[3]);
  a.Append(a);  // appending to itself doubles it
  EXPECT_EQ(4, a.GetSize());
}

TEST(ArrayTest, PointerSizedArrayKeepsAddressesWhole) {
  CDWordPtrArray a;
  // The value has bits above 32, so an element type narrower than a pointer would lose them.
  DWORD_PTR high = static_cast<DWORD_PTR>(0x00007F12345678F0ull);
  a.Add(high);
  // A real address stored as an integer must convert back to the same pointer.
  a.Add(reinterpret_cast<DWORD_PTR>(&a));
  EXPECT_EQ(high, a[0]);
  EXPECT_EQ(&a, reinterpret_cast<CDWordPtrArray*>(a[1]));
}

class CItem : public CObject {
 public:
  explicit CItem(int n) : m_n(n) {}
  int m_n;
};

TEST(ArrayTest, TypedPointerArrayGivesTheElementType) {
  // The typed wrapper returns CItem* from its accessors, so m_n is reached without casts.
  CTypedPtrArray<CObArray, CItem*> items;
  CItem a(1), b(2);
  items.Add(&a);
  items.Add(&b);
  int sum = 0;
  for (INT_PTR i = 0; i < items.GetSize(); ++i) sum += items[i]->m_n;
  EXPECT_EQ(3, sum);
  // ElementAt returns a reference, so assigning through it replaces the stored pointer.
  items.ElementAt(0) = &b;
  EXPECT_EQ(2, items.GetAt(0)->m_n);
}

TEST(ListTest, PositionsWalkBothWaysAndSurviveEdits) {
  CList<int, int> list;
  // The POSITION of 2 is kept and used after other nodes are added around it.
  POSITION two = list.AddTail(2);
  list.AddHead(1);
  list.AddTail(4);
  list.InsertAfter(two, 3);
  // Inserting before the head position makes 0 the new head.
  list.InsertBefore(list.GetHeadPosition(), 0);
  std::vector<int> forward;
  // GetNext returns the element at pos and moves pos on, to NULL after the tail.
  for (POSITION pos = list.GetHeadPosition(); pos != NULL;) forward.push_back(list.GetNext(pos));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), forward);
  // Removing node 2 leaves the other positions valid for the backward walk.
  list.RemoveAt(two);
  std::vector<int> backward;
  for (POSITION pos = list.GetTailPosition(); pos != NULL;) backward.push_back(list.GetPrev(pos));
  EXPECT_EQ((std::vector<int>{4, 3, 1, 0}), backward);
  // After these two removals the list holds 1, 3.
  EXPECT_EQ(0, list.RemoveHead());
  EXPECT_EQ(4, list.RemoveTail());
  EXPECT_EQ(2, list.GetCount());
  POSITION three = list.Find(3);
  ASSERT_NE(nullptr, three);
  EXPECT_EQ(3, list.GetAt(three));
  // The second argument starts the search after that position, and no later 3 exists.
  EXPECT_EQ(nullptr, list.Find(3, three));
  EXPECT_EQ(three, list.FindIndex(1));
  // Only indices 0 and 1 exist.
  EXPECT_EQ(nullptr, list.FindIndex(2));
}

TEST(ListTest, EmptyListHeadThrowsInsteadOfCrashing) {
  CPtrList list;
  bool thrown = false;
  try {
    (void)list.GetHead();
  } catch (CInvalidArgException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

TEST(ListTest, StringListFindsByContents) {
  CStringList list;
  list.AddTail(L"red");
  list.AddTail(L"green");
  WCHAR probe[] = L"green";
  // probe is a separate buffer, so a match shows that Find compares characters, not pointers.
  POSITION pos = list.Find(probe);
  ASSERT_NE(nullptr, pos);
  EXPECT_EQ(CString(L"green"), list.GetAt(pos));
}

TEST(ListTest, TypedPointerList) {
  CTypedPtrList<CObList, CItem*> list;
  CItem a(5), b(6);
  list.AddTail(&a);
  list.AddTail(&b);
  int sum = 0;
  for (POSITION pos = list.GetHeadPosition(); pos != NULL;) sum += list.GetNext(pos)->m_n;
  EXPECT_EQ(11, sum);
  EXPECT_EQ(&a, list.GetHead());
}

TEST(MapTest, PointerKeysFourGigabytesApartStayDistinct) {
  CMapPtrToPtr map;
  // The table is sized before any insert; 31 buckets for 64 keys means chains form.
  map.InitHashTable(31);
  // Keys that share their low 32 bits differ only above 4 GiB.
  std::vector<void*> keys;
  // Every key has the low 32 bits 0x1000 and differs only in bit 32 and above, so a hash or
  // compare that kept only the low half would merge them.
  for (ULONGLONG k = 0; k < 64; ++k) keys.push_back(reinterpret_cast<void*>((k << 32) | 0x1000ull));
  // Values are i + 1, so none is null.
  for (size_t i = 0; i < keys.size(); ++i) map[keys[i]] = reinterpret_cast<void*>(i + 1);
  EXPECT_EQ(64, map.GetCount());
  for (size_t i = 0; i < keys.size(); ++i) {
    void* value = nullptr;
    ASSERT_TRUE(map.Lookup(keys[i], value));
    EXPECT_EQ(reinterpret_cast<void*>(i + 1), value);
  }
  EXPECT_TRUE(map.RemoveKey(keys[5]));
  // A second removal of the same key finds nothing.
  EXPECT_FALSE(map.RemoveKey(keys[5]));
  void* value = nullptr;
  EXPECT_FALSE(map.Lookup(keys[5], value));
  EXPECT_TRUE(map.Lookup(keys[6], value));
  // Iteration gives every remaining key at full width.
  std::map<void*, void*> seen;
  POSITION pos = map.GetStartPosition();
  while (pos != NULL) {
    void* k = nullptr;
    void* v = nullptr;
    map.GetNextAssoc(pos, k, v);
    seen[k] = v;
  }
  EXPECT_EQ(63u, seen.size());
  // The last key, index 63, was given 64.
  EXPECT_EQ(reinterpret_cast<void*>(64), seen[keys[63]]);
}

TEST(MapTest, SetAtReplacesAndOperatorIndexInserts) {
  CMap<DWORD_PTR, DWORD_PTR, CString, LPCWSTR> map;
  // 0x100000001 shares its low 32 bits with key 1 below, yet the two stay separate entries.
  map.SetAt(0x100000001ull, L"a");
  map.SetAt(0x100000001ull, L"b");
  map[1] = L"low";
  EXPECT_EQ(2, map.GetCount());
  CString s;
  ASSERT_TRUE(map.Lookup(0x100000001ull, s));
  EXPECT_EQ(CString(L"b"), s);
  ASSERT_TRUE(map.Lookup(1, s));
  EXPECT_EQ(CString(L"low"), s);
  // operator[] on a missing key inserts an empty string, raising the count to 3.
  EXPECT_TRUE(map[7].IsEmpty());
  EXPECT_EQ(3, map.GetCount());
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  // An empty map has no start position.
  EXPECT_EQ(nullptr, map.GetStartPosition());
}

TEST(MapTest, ManyEntriesRehashWithoutLosingAny) {
  CMapWordToPtr map;
  for (UINT i = 0; i < 5000; ++i)
    map.SetAt(static_cast<WORD>(i), reinterpret_cast<void*>(static_cast<UINT_PTR>(i) + 1));
  EXPECT_EQ(5000, map.GetCount());
  // By the end the table must have more than 17 buckets.
  EXPECT_GT(map.GetHashTableSize(), 17u);
  // Every 37th key is checked.
  for (UINT i = 0; i < 5000; i += 37) {
    void* v = nullptr;
    ASSERT_TRUE(map.Lookup(static_cast<WORD>(i), v));
    EXPECT_EQ(static_cast<UINT_PTR>(i) + 1, reinterpret_cast<UINT_PTR>(v));
  }
}

// Buckets are chosen by a multiplication instead of a division: it must give the remainder for
// every hash and every table size, and a map must find every key whatever size it was given.
TEST(MapTest, BucketSelectionIsTheRemainderForEveryHashAndSize) {
  std::mt19937 rng(7);
  const UINT sizes[] = {1, 2, 3, 17, 41189, 65536, 329519, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
  for (UINT d : sizes) {
    // The reciprocal depends only on d, so it is computed once and reused for every a.
    const ULONGLONG r = standin::mod_reciprocal(d);
    // Edge values: zero, d and its neighbours, and the top of the UINT range; for d = 0xFFFFFFFF,
    // d + 1 wraps to 0.
    for (UINT a : {0u, 1u, d - 1, d, d + 1, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u})
      ASSERT_EQ(a % d, standin::fast_mod(a, r, d)) << a << " % " << d;
    for (int i = 0; i < 20000; ++i) {
      const UINT a = rng();
      ASSERT_EQ(a % d, standin::fast_mod(a, r, d)) << a << " % " << d;
    }
  }
  for (UINT size : {1u, 2u, 7u, 41189u}) {
    CMap<DWORD_PTR, DWORD_PTR, int, int> map;
    map.InitHashTable(size);
    // Keys step by 48 from 0x5000, so they share their low bits; every table size, including 1,
    // must still place and find all 3000.
    for (int i = 0; i < 3000; ++i) map[static_cast<DWORD_PTR>(i) * 48 + 0x5000] = i;
    EXPECT_EQ(3000, map.GetCount());
    int found = 0;
    for (int i = 0; i < 3000; ++i) {
      int v = -1;
      found += map.Lookup(static_cast<DWORD_PTR>(i) * 48 + 0x5000, v) && v == i;
    }
    EXPECT_EQ(3000, found) << "table of " << size;
    int walked = 0;
    // The walk must meet each association once, 3000 in all.
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
      DWORD_PTR k;
      int v;
      map.GetNextAssoc(pos, k, v);
      ++walked;
    }
    EXPECT_EQ(3000, walked);
  }
}

TEST(MapTest, StringKeysCompareByContents) {
  CMapStringToPtr map;
  int marker = 0;
  map.SetAt(L"Key", &marker);
  WCHAR other[] = L"Key";
  void* v = nullptr;
  EXPECT_TRUE(map.Lookup(other, v));
  EXPECT_EQ(&marker, v);
  // Lookup is case-sensitive: "key" does not match "Key".
  EXPECT_FALSE(map.Lookup(L"key", v));
  CTypedPtrMap<CMapStringToPtr, CString, int*> typed;
  typed.SetAt(L"n", &marker);
  int* p = nullptr;
  EXPECT_TRUE(typed.Lookup(L"n", p));
  EXPECT_EQ(&marker, p);
}

// A value that counts how many of its kind are alive, so that a map which forgets to end one (or
// ends one twice) is caught.
struct Counted {
  // Number of Counted objects alive: each constructor adds one and the destructor takes one away,
  // while assignment leaves the count unchanged.
  static int alive;
  int n = 0;
  Counted() { ++alive; }
  Counted(const Counted& o) : n(o.n) { ++alive; }
  Counted& operator=(const Counted& o) {
    n = o.n;
    return *this;
  }
  ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(MapTest, AssociationsAreReusedAfterRemovalAndEveryValueEndsOnce) {
  {
    CMap<int, int, Counted, const Counted&> map(4);
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 1000; ++i) map[i].n = i * 3 + round;
      // One value per association and no others, so nothing was left over from the previous round.
      EXPECT_EQ(Counted::alive, 1000);
      // Remove every odd key, then put half of them back with new values.
      for (int i = 1; i < 1000; i += 2) ASSERT_TRUE(map.RemoveKey(i));
      EXPECT_FALSE(map.RemoveKey(1));
      // The 500 odd keys are gone, and each removal ended its value.
      EXPECT_EQ(Counted::alive, 500);
      // Keys 1, 5, 9 … 997 come back, 250 of them, giving 750.
      for (int i = 1; i < 1000; i += 4) map[i].n = -i;
      EXPECT_EQ(map.GetCount(), 750);
      EXPECT_EQ(Counted::alive, 750);
      for (int i = 0; i < 1000; ++i) {
        // v is a Counted too, but it lives only inside this loop body, so it does not disturb the
        // counts checked outside it.
        Counted v;
        const bool present = map.Lookup(i, v);
        if (i % 2 == 0) {
          ASSERT_TRUE(present) << i;
          EXPECT_EQ(v.n, i * 3 + round);
        } else {
          // An odd key is present only if it was put back, that is, when i % 4 == 1.
          ASSERT_EQ(present, i % 4 == 1) << i;
          if (present) {
            EXPECT_EQ(v.n, -i);
          }
        }
      }
      // Emptied key by key, then filled again on the next round.
      for (int i = 0; i < 1000; ++i) map.RemoveKey(i);
      EXPECT_TRUE(map.IsEmpty());
      EXPECT_EQ(Counted::alive, 0);
      EXPECT_EQ(map.GetStartPosition(), nullptr);
    }
    for (int i = 0; i < 10; ++i) map[i].n = i;
    // RemoveAll must end every value, just as removing keys one by one does.
    map.RemoveAll();
    EXPECT_EQ(Counted::alive, 0);
    // The map stays usable after RemoveAll.
    map[7].n = 70;
    Counted v;
    EXPECT_TRUE(map.Lookup(7, v));
    EXPECT_EQ(v.n, 70);
  }
  EXPECT_EQ(Counted::alive, 0) << "the map's end ends its values";
}

TEST(MapTest, StringKeysLiveAndEndWithTheirAssociations) {
  // Keys are CString; each removal, and the map's end, must release the key along with its
  // association.
  CMap<CString, LPCWSTR, int, int> map(3);
  for (int i = 0; i < 200; ++i) {
    CString key;
    key.Format(L"key %d", i);
    map[key] = i;
  }
  for (int i = 0; i < 200; i += 2) {
    CString key;
    key.Format(L"key %d", i);
    // The even keys 0 to 198 are removed, leaving the 100 odd ones.
    ASSERT_TRUE(map.RemoveKey(key));
  }
  // Walking the map meets each remaining key once, with its value.
  std::map<std::wstring, int> seen;
  for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
    CString key;
    int value = 0;
    map.GetNextAssoc(pos, key, value);
    // emplace fails on a key already seen, so a key walked twice is caught.
    EXPECT_TRUE(seen.emplace(key.GetString(), value).second);
  }
  ASSERT_EQ(seen.size(), 100u);
  EXPECT_EQ(seen[L"key 199"], 199);
  // 198 is even, so it was removed.
  EXPECT_EQ(seen.count(L"key 198"), 0u);
}

}  // namespace

// A bucket that holds one association answers a missing key by the tag of its hash value; keys
// that share buckets, and even tags, must still be found, removed and walked exactly as a plain
// associative container holds them, whichever position in a chain they take.
TEST(MapTest, SharedBucketsAndTagsAgreeWithAnOrderedMapThroughRandomChanges) {
  // Hash values of small keys are key / 16; h ^ 0x10001 has the same tag as h.
  auto key_of_hash = [](UINT h) { return static_cast<DWORD_PTR>(h) << 4; };
  std::vector<DWORD_PTR> pool;
  // Four hashes, each paired with its partner under ^ 0x10001.
  for (UINT h : {5u, 12u, 19u, 0x10004u, 5u ^ 0x10001u, 12u ^ 0x10001u, 0x23456u, 0x23456u ^ 0x10001u})
    pool.push_back(key_of_hash(h));
  // Forty more hashes: 3, 10, 17 … 276.
  for (UINT i = 0; i < 40; ++i) pool.push_back(key_of_hash(i * 7 + 3));
  // Neighbours closer than a bucket's span, and small integers, whose low bits go to the top.
  for (UINT i = 0; i < 12; ++i) {
    // Keys 16 apart from 0x5000, and beside them the integers 0 to 11.
    pool.push_back(0x5000 + 16 * i);
    pool.push_back(i);
  }
  std::mt19937 rng(11);
  // Small tables force long chains; with 1 bucket, every key shares it.
  for (UINT size : {1u, 3u, 7u, 17u}) {
    CMap<DWORD_PTR, DWORD_PTR, int, int> map(3);
    map.InitHashTable(size);
    std::map<DWORD_PTR, int> model;
    for (int step = 0; step < 6000; ++step) {
      const DWORD_PTR key = pool[rng() % pool.size()];
      // Cases 0 and 1 both write, so about half the steps set a value, a quarter remove and a
      // quarter look up.
      switch (rng() % 4) {
        case 0:
        case 1:
          map[key] = step;
          model[key] = step;
          break;
        case 2:
          // RemoveKey must report a removal exactly when the model held the key.
          ASSERT_EQ(model.erase(key) == 1, map.RemoveKey(key) != FALSE) << "size " << size << " step " << step;
          break;
        default: {
          int v = -1;
          const auto it = model.find(key);
          ASSERT_EQ(it != model.end(), map.Lookup(key, v) != FALSE) << "size " << size << " step " << step;
          if (it != model.end()) {
            ASSERT_EQ(it->second, v);
          }
        }
      }
      // The counts must agree after every step, not only at the end.
      ASSERT_EQ(static_cast<INT_PTR>(model.size()), map.GetCount());
      // Every 500 steps the whole map is walked and compared with the model.
      if (step % 500 == 499) {
        std::map<DWORD_PTR, int> walked;
        for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
          DWORD_PTR k;
          int v;
          map.GetNextAssoc(pos, k, v);
          ASSERT_TRUE(walked.emplace(k, v).second) << "walked twice";
        }
        ASSERT_EQ(model, walked);
      }
    }
    // Removing each association as the walk passes it leaves none behind.
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
      DWORD_PTR k;
      int v;
      map.GetNextAssoc(pos, k, v);
      ASSERT_TRUE(map.RemoveKey(k));
      model.erase(k);
    }
    EXPECT_TRUE(model.empty());
    EXPECT_TRUE(map.IsEmpty());
  }
}
