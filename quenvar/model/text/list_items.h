#pragma once
// What a pick list offers, decided without a widget: the items with their texts, item data and
// tips, and the item to select. The interface layer copies it into a combo box.
#include <cstdint>
#include <string>
#include <vector>

struct ListItem {
  std::wstring Text;
  std::intptr_t Data = 0;
  std::wstring Tip;  // empty: no tip of its own
};

struct ListItems {
  std::vector<ListItem> Items;
  int Selection = -1;  // position in Items, -1 for none

  void Add(std::wstring text, std::intptr_t data, std::wstring tip = {}) {
    Items.push_back({std::move(text), data, std::move(tip)});
  }
};
