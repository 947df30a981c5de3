namespace velko {}
