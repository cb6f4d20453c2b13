// Help screens (F1 in a menu).
