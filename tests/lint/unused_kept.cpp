// A program's copy of a function that the link log says it threw away from
// another object: the unused-code check must not count it.
void Bar();
void Bar() {}
