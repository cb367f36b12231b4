{
Level -2147483648, FileName bf7a
}
